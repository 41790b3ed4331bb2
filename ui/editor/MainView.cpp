#include "MainView.h"

MainView::MainView (juce::AudioProcessorValueTreeState&, std::function<float()>, std::function<float()>,
                    SoundboardEngine&, VelmorAudioProcessor&)
{
}

MainView::~MainView() = default;
