#include "ExpectedParameters.h"
#include "PluginHost.h"

#include <cmath>

using namespace velmor::host;

namespace
{
constexpr juce::uint32 wrapperBypassId = 0x62797073; // 'byps', the wrapper's own bypass ID
constexpr int midiChannels = 16, midiControllersPerChannel = 130;
} // namespace

TEST (PluginBundle, ScansAsOneVelmorEffectClass)
{
    ASSERT_TRUE (bundleFile().isDirectory()) << bundleFile().getFullPathName();
    EXPECT_TRUE (bundleFile().getChildFile ("Contents/x86_64-linux/VELMOR.so").existsAsFile());

    const auto& description = pluginDescription();
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.name, "VELMOR");
    EXPECT_EQ (description.manufacturerName, "Velmor Audio");
    EXPECT_EQ (description.version, "1.2.0");
    EXPECT_TRUE (description.category.contains ("Fx")) << description.category;
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (PluginHostTest, InstanceTakesMidiAndMakesNone)
{
    EXPECT_EQ (plugin->getName(), "VELMOR");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
}

// What a host lists: the 111 parameters in layout order, then the wrapper's Bypass; the wrapper's
// hidden MIDI CC parameters follow and are not for automation. There is no Program parameter.
TEST_F (PluginHostTest, HostSeesTheParametersInOrderThenBypass)
{
    const auto visible = visibleParameters (*plugin);
    ASSERT_EQ (visible.size(), expectedParameters.size() + 1);

    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* p = visible[i];
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        ASSERT_NE (hosted, nullptr);
        SCOPED_TRACE (juce::String ("#") + juce::String ((int) i + 1) + " " + expected.id);

        EXPECT_EQ (hosted->getParameterID(), juce::String (vst3ParameterId (expected.id)));
        EXPECT_EQ (p->getName (1024), expected.name);
        EXPECT_NEAR (p->getDefaultValue(), normalisedDefault (expected), 1.0e-6f);
        EXPECT_NEAR (p->getValue(), normalisedDefault (expected), 1.0e-6f);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_EQ (p->getLabel(), "");

        switch (expected.kind)
        {
            case Kind::Switch:
                EXPECT_EQ (p->getNumSteps(), 2);
                EXPECT_EQ (p->getText (0.0f, 1024), "Off");
                EXPECT_EQ (p->getText (1.0f, 1024), "On");
                break;
            case Kind::Choice:
                EXPECT_EQ (p->getNumSteps(), (int) expected.end + 1);
                EXPECT_TRUE (p->isDiscrete());
                break;
            case Kind::Float:
            case Kind::WholeNumber:
                // Hosts see every float as continuous, the whole-number one included, and read
                // its range as bare numbers.
                EXPECT_FALSE (p->isDiscrete());
                EXPECT_NEAR (p->getText (0.0f, 1024).getFloatValue(), expected.start, 1.0e-4f);
                EXPECT_NEAR (p->getText (1.0f, 1024).getFloatValue(), expected.end, 1.0e-4f);
                EXPECT_NEAR (p->getText (normalisedDefault (expected), 1024).getFloatValue(),
                             expected.defaultValue, 1.0e-4f);
                break;
        }
    }

    auto* bypass = visible.back();
    EXPECT_EQ (bypass->getName (1024), "Bypass");
    EXPECT_EQ (dynamic_cast<juce::HostedAudioProcessorParameter*> (bypass)->getParameterID(),
               juce::String (wrapperBypassId));
    EXPECT_EQ (plugin->getBypassParameter(), bypass);
    EXPECT_EQ (bypass->getDefaultValue(), 0.0f);
    EXPECT_EQ (bypass->getNumSteps(), 2);
    EXPECT_TRUE (bypass->isAutomatable());

    for (auto* p : visible)
        EXPECT_NE (p->getName (1024), "Program");
}

TEST_F (PluginHostTest, HiddenMidiControllerParametersAreNotAutomatable)
{
    const auto& all = plugin->getParameters();
    EXPECT_EQ (all.size(), (int) expectedParameters.size() + 1 + midiChannels * midiControllersPerChannel);

    int hidden = 0;
    for (int i = 0; i < all.size(); ++i)
    {
        if (! isMidiControllerParameter (*all[i]))
            continue;

        // They all come after the listed ones.
        EXPECT_GT (i, (int) expectedParameters.size());
        EXPECT_FALSE (all[i]->isAutomatable()) << all[i]->getName (1024);
        ++hidden;
    }
    EXPECT_EQ (hidden, midiChannels * midiControllersPerChannel);
}

// What a host reads to list the plug-in: programs it can select and name (one program has no Program
// parameter, so this host lists none, but the component's program list still names it), a latency and
// a tail it can schedule by.
TEST_F (PluginHostTest, ProgramsLatencyAndTailAreReadable)
{
    EXPECT_EQ (plugin->getNumPrograms(), 0);
    EXPECT_EQ (plugin->getCurrentProgram(), 0);
    // A validator reads the one program's name from the component's program list: it must have one.
    EXPECT_EQ (componentProgramName (*plugin, 0), "Default");
    EXPECT_EQ (componentProgramName (*plugin, 1), "");
    plugin->setCurrentProgram (0);
    EXPECT_EQ (plugin->getCurrentProgram(), 0);

    EXPECT_GE (plugin->getLatencySamples(), 0);
    EXPECT_TRUE (std::isfinite (plugin->getTailLengthSeconds()));
    EXPECT_GE (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (plugin->hasEditor());
}
