#pragma once

#include "PitchTestSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <vector>

namespace velmor::test::change
{
constexpr double rate = 48000.0;
constexpr int changeAt = 24064;               // about 0.5 s in, away from the tones' zero crossings
constexpr int changeLength = changeAt + 9600;   // then 0.2 s more

template <typename Unit, typename Change>
std::array<std::vector<float>, 2> render (Unit& unit, const std::vector<float>& input, int changeStart, Change& change)
{
    constexpr int blockSize = 128;
    std::array<std::vector<float>, 2> out { std::vector<float> (input.size()), std::vector<float> (input.size()) };
    juce::AudioBuffer<float> block (2, blockSize);
    for (int start = 0; start < (int) input.size(); start += blockSize)
    {
        if (start == changeStart)
            change (unit);
        const int n = std::min (blockSize, (int) input.size() - start);
        block.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input.data() + start, n);
        unit.process (block);
        for (int ch = 0; ch < 2; ++ch)
            std::copy (block.getReadPointer (ch), block.getReadPointer (ch) + n, out[(size_t) ch].begin() + start);
    }
    return out;
}

// What a change to a playing unit adds to its output: two units from make() play a signal on both channels
// in 128-sample blocks, and change is applied to one of them before the block at changeAt. The difference
// of the two is 0 before the change and the whole change once it is over; its largest sample-to-sample step
// over the 100 ms from the change, against its largest over the 100 ms after those, stands well above 1 for
// a setting that steps or a switch that cuts, and stays near 1 for a glide or a fade. Whatever else the unit
// does (its own grains, its LFOs) is the same in both and drops out.
template <typename Make, typename Change>
double stepRatio (Make&& make, const std::vector<float>& input, Change&& change)
{
    auto changed = make();
    auto steady = make();
    const auto a = render (*changed, input, changeAt, change);
    const auto b = render (*steady, input, -1, change);

    constexpr int window = 4800;
    double across = 0.0, settled = 0.0;
    for (size_t ch = 0; ch < 2; ++ch)
    {
        std::vector<float> difference (input.size());
        for (size_t i = 0; i < difference.size(); ++i)
            difference[i] = a[ch][i] - b[ch][i];
        across = std::max (across, (double) pitch::largestStep (difference.data(), changeAt, changeAt + window));
        settled = std::max (settled, (double) pitch::largestStep (difference.data(), changeAt + window, changeAt + 2 * window));
    }
    return across / std::max (settled, 1.0e-12);
}
} // namespace velmor::test::change
