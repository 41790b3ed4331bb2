/*
 * Feeds a mono test signal to a processing unit through one reused in-place block buffer, so a
 * test can vary the block size and see whether the unit's state carries across block boundaries.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <vector>

namespace velmor::test::blocks
{
// Runs a mono signal through a unit on every channel, in blocks; returns channel 0 (and channel 1 into
// right when asked).
template <typename Unit>
std::vector<float> run (Unit& unit, const std::vector<float>& input, int blockSize = 512, int channels = 2,
                        std::vector<float>* right = nullptr)
{
    std::vector<float> out (input.size());
    if (right != nullptr)
        right->resize (input.size());
    juce::AudioBuffer<float> block (channels, blockSize);
    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        // The last block is shorter when the size does not divide the input: 1300 samples at 512
        // run as 512, 512 and 276.
        const int n = (int) std::min ((size_t) blockSize, input.size() - start);
        block.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, input.data() + start, n);
        unit.process (block);
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + n, out.begin() + (long) start);
        // Reads channel 1, so passing right requires channels to be at least 2.
        if (right != nullptr)
            std::copy (block.getReadPointer (1), block.getReadPointer (1) + n, right->begin() + (long) start);
    }
    return out;
}
} // namespace velmor::test::blocks
