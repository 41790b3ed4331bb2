/*
 * Checks the native RNNoise kernels at two levels: audio run through a whole RnnoiseModule and
 * compared bit for bit with its translated-only form, and single kernel calls on data laid out by
 * hand. For layers and the FFT, build and buildFft put tables, input and a descriptor into a
 * LayerMemory and work out the expected result with plain loops; the test then calls the kernel
 * through a LayerMemory wrapper and reads the output back. Addresses there are byte offsets, not
 * pointers. A wrapper should give 1 for a computed call and 0 for a refused one.
 */
#include "common/SpeechFixture.h"

#include "dsp/RnnoiseModule.h"
#include "FormComparison.h"
#include "velmor_rnnoise_native.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using namespace velmor::test;

namespace
{
//==============================================================================
// The whole network: the native linear layers against the translated code, frame by frame.

std::vector<float> runFrames (RnnoiseModule::Kernels kernels, const std::vector<float>& input)
{
    // A new module for each run, so nothing carried over from an earlier fixture or kernel choice
    // can reach this one.
    RnnoiseModule module (kernels);
    EXPECT_TRUE (module.create());
    // Starts as zeros, and the loop below takes whole frames only. A last piece shorter than
    // frameSize therefore stays zero in both runs being compared and never counts as a difference.
    std::vector<float> output (input.size());
    for (size_t start = 0; start + RnnoiseModule::frameSize <= input.size(); start += RnnoiseModule::frameSize)
        EXPECT_TRUE (module.processFrame (input.data() + start, output.data() + start));
    return output;
}

// The amplitude is in 16-bit sample units, so 32767 fills the range. The seed is fixed by the
// caller, which makes a failure repeatable.
std::vector<float> noise (int frames, float amplitude, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    std::vector<float> samples ((size_t) frames * RnnoiseModule::frameSize);
    for (auto& s : samples)
        s = uniform (random);
    return samples;
}

TEST (RnnoiseKernels, NetworkOutputIsBitIdenticalToTheTranslatedCode)
{
    const auto speech = makeSpeechFixture48k ("Seven silver swans swam silently seaward.");
    // More than one second at 48 kHz. The assertion is a fatal one, so a missing spoken fixture
    // stops the test here instead of letting it pass on empty input.
    ASSERT_GT (speech.getNumSamples(), 48000) << "espeak-ng and sox are needed for the spoken fixture";

    struct Fixture
    {
        const char* name;
        std::vector<float> samples;
    };
    std::vector<Fixture> fixtures;

    std::vector<float> spoken ((size_t) speech.getNumSamples());
    // Brings the speech to the units the noise fixtures use: a sample of 0.5 becomes 16384.
    for (int i = 0; i < speech.getNumSamples(); ++i)
        spoken[(size_t) i] = speech.getSample (0, i) * 32768.0f;
    auto noisySpeech = spoken;
    // The division drops a part frame, so one more frame is added to make the hiss at least as
    // long as the speech. The loop below indexes it by the speech's length and would otherwise run
    // past its end.
    const auto hiss = noise ((int) spoken.size() / RnnoiseModule::frameSize + 1, 600.0f, 7);
    for (size_t i = 0; i < noisySpeech.size(); ++i)
        noisySpeech[i] += hiss[i];

    fixtures.push_back ({ "speech", spoken });
    fixtures.push_back ({ "speech in hiss", noisySpeech });
    fixtures.push_back ({ "silence", std::vector<float> (120 * RnnoiseModule::frameSize, 0.0f) });
    fixtures.push_back ({ "quiet noise", noise (120, 30.0f, 1) });
    fixtures.push_back ({ "full-scale noise", noise (120, 32767.0f, 2) });
    // Far past the 16-bit range: the layers' inputs leave [-1, 1] and their quantisation wraps.
    fixtures.push_back ({ "overdriven noise", noise (120, 3.0e6f, 3) });
    // The benchmark's voice-like signal, as the denoiser scales it.
    {
        const auto voice = forms::voice (48000.0, 6.0);
        std::vector<float> scaled (voice.left.size());
        for (size_t i = 0; i < scaled.size(); ++i)
            scaled[i] = (voice.left[i] + voice.right[i]) * 0.5f * 32768.0f;
        fixtures.push_back ({ "the benchmark's voice", scaled });
    }

    for (const auto& fixture : fixtures)
    {
        // The reference needs one run per fixture; every kernel choice below is compared with this
        // same output.
        const auto translated = runFrames (RnnoiseModule::Kernels::translatedOnly, fixture.samples);

        for (const auto kernels : { RnnoiseModule::Kernels::widest, RnnoiseModule::Kernels::baseline,
                                    RnnoiseModule::Kernels::avx2 })
        {
            const auto native = runFrames (kernels, fixture.samples);
            ASSERT_EQ (native.size(), translated.size());

            // The size itself stands for "no difference", since no sample has that index. It also
            // ends the loop below at the first mismatch, which is the useful one to report: later
            // samples may differ only because of it.
            size_t firstDifference = native.size();
            // Comparing bytes rather than values tells 0.0 from -0.0 and lets a NaN equal the same
            // NaN, which == would do neither of.
            for (size_t i = 0; i < native.size() && firstDifference == native.size(); ++i)
                if (std::memcmp (&native[i], &translated[i], sizeof (float)) != 0)
                    firstDifference = i;

            EXPECT_EQ (firstDifference, native.size())
                << fixture.name
                << (kernels == RnnoiseModule::Kernels::widest ? ", widest"
                    : kernels == RnnoiseModule::Kernels::avx2 ? ", AVX2" : ", baseline")
                << ": first difference at sample " << firstDifference << " (frame "
                << firstDifference / RnnoiseModule::frameSize << ")";
        }
    }
}

//==============================================================================
// One layer at a time, in a memory of our own, against the library's scalar arithmetic.

enum class Weights { sparseFloat, denseFloat, sparseInt8, denseInt8 };

// What build should make. The tests fill it by position, as in { Weights::denseInt8, 8, 1200,
// false, false, true }, so a field put in the middle would silently shift the flags after it.
struct Layer
{
    Weights weights;
    // build relies on these sizes. Sparse and int8 layers need rows in eights, because their
    // blocks write eight rows at once; dense int8 needs cols in fours; sparse needs at least four
    // cols; and a diagonal needs rows to be three times cols, as in 24 by 8.
    int rows, cols;
    bool bias = false, diag = false;
    // Int8 weights and inputs at full scale, so that a row's float sum passes 2^24 and rounds.
    bool largeSums = false;
    // Inputs where the quantisation is delicate: halves, the edges of the 32-bit range, non-finite values.
    bool edgeInputs = false;
};

// A module memory of our own with an unreadable page right after it, so that a read past its end
// crashes the test instead of passing unseen.
class LayerMemory
{
public:
    // Must be a multiple of the page size. mprotect needs a page boundary at bytes + memorySize,
    // and only then is the very first byte past the memory unreadable.
    static constexpr uint32_t memorySize = 1u << 20;
    // Below it, where the translated code would keep an int8 layer's quantised inputs.
    static constexpr uint32_t stackPointer = memorySize / 2;

    LayerMemory()
    {
        const auto page = (size_t) sysconf (_SC_PAGESIZE);
        mapped = mmap (nullptr, memorySize + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE (mapped, MAP_FAILED);
        EXPECT_EQ (mprotect (static_cast<uint8_t*> (mapped) + memorySize, page, PROT_NONE), 0);
        bytes = static_cast<uint8_t*> (mapped);
    }

    ~LayerMemory() { munmap (mapped, memorySize + (size_t) sysconf (_SC_PAGESIZE)); }

    // The object owns its mapping and unmaps it in the destructor, so a copy would unmap the same
    // pages twice.
    LayerMemory (const LayerMemory&) = delete;
    LayerMemory& operator= (const LayerMemory&) = delete;

    // Appends the values at the next multiple of 16 and returns their byte offset. From 64,
    // nineteen floats end at 140, so the next block starts at 144. There is no bounds check: the
    // caller must keep the total within memorySize.
    template <typename T>
    uint32_t put (const std::vector<T>& values)
    {
        next = (next + 15u) & ~15u;
        const uint32_t at = next;
        std::memcpy (bytes + at, values.data(), values.size() * sizeof (T));
        next += (uint32_t) (values.size() * sizeof (T));
        return at;
    }

    // Filled with -1 and not 0, so that a kernel which leaves a row unwritten is noticed even
    // where the right answer is 0, as in the rows of an empty sparse block without bias.
    uint32_t reserve (size_t floats) { return put (std::vector<float> (floats, -1.0f)); }

    // Overwrites one 32-bit word at a byte offset. The refusal tests use it to spoil a single
    // descriptor field or table entry after everything has been laid out.
    void write (uint32_t at, int32_t value) { std::memcpy (bytes + at, &value, 4); }

    std::vector<float> floats (uint32_t at, int count) const
    {
        std::vector<float> values ((size_t) count);
        std::memcpy (values.data(), bytes + at, values.size() * sizeof (float));
        return values;
    }

    // The output comes before the input here and in activation, but after it in fft and xcorr. All
    // are plain uint32_t offsets, so the compiler won't catch a swap.
    int run (uint32_t layer, uint32_t out, uint32_t in, int kernels = velmorRnnWidest)
    {
        return velmorRnnComputeLinear (bytes, memorySize, stackPointer, layer, out, in, kernels);
    }

    int fft (uint32_t state, uint32_t in, uint32_t out, int kernels = velmorRnnWidest)
    {
        return velmorRnnFft (bytes, memorySize, state, in, out, kernels);
    }

    int xcorr (uint32_t x, uint32_t y, uint32_t out, int32_t len, int32_t lags, int kernels = velmorRnnWidest)
    {
        return velmorRnnPitchXcorr (bytes, memorySize, x, y, out, len, lags, kernels);
    }

    int activation (uint32_t out, uint32_t in, int32_t n, int32_t kind, int kernels = velmorRnnWidest)
    {
        return velmorRnnActivation (bytes, memorySize, out, in, n, kind, kernels);
    }

private:
    void* mapped = nullptr;
    uint8_t* bytes = nullptr;
    // Starts above 0 so that no block is ever placed at offset 0, which a descriptor uses for "not
    // present". It only grows, and an int8 layer's data has to end before the 2048 bytes below
    // stackPointer, where its quantised inputs go.
    uint32_t next = 64;
};

// A layer written into memory with its descriptor, and the library's own result for its input.
struct BuiltLayer
{
    // Byte offsets into the LayerMemory the layer was built in, and meaningless in another one.
    // The weights and index are kept so that a test can spoil them; index stays 0 for a dense
    // layer.
    uint32_t descriptor = 0, out = 0, in = 0, weights = 0, index = 0;
    std::vector<float> expected;
};

// Rounds 127x to the nearest whole number, halves upwards, and keeps only the low byte. It wraps
// instead of clamping: 1.1 gives 139.7, then 140, which as a signed byte is -116.
int8_t quantised (float x)
{
    const double rounded = std::floor (0.5 + (double) (127.0f * x));
    // A NaN fails this comparison as well, so NaN, infinities and anything outside the 32-bit
    // range all become INT32_MIN, whose low byte is 0. Casting such a value directly would be
    // undefined behaviour.
    const int32_t whole = std::fabs (rounded) < 2147483648.0 ? (int32_t) rounded : INT32_MIN;
    return (int8_t) (uint8_t) ((uint32_t) whole & 0xffu);
}

// Draws a random layer, works out its output while drawing, then writes both into memory. All
// randomness comes from the seed, so the same spec and seed give the same layer at the same
// offsets in a fresh memory; the refusal test depends on that. The float additions below are done
// in the order the kernels must reproduce, so reordering a loop can change the expected bits.
BuiltLayer build (LayerMemory& memory, const Layer& spec, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    std::uniform_int_distribution<int> byte (-128, 127);
    const int rows = spec.rows, cols = spec.cols;

    const bool sparse = spec.weights == Weights::sparseFloat || spec.weights == Weights::sparseInt8;
    const bool int8 = spec.weights == Weights::sparseInt8 || spec.weights == Weights::denseInt8;

    // Inputs a little past [-1, 1], where the quantisation wraps.
    std::vector<float> in ((size_t) cols);
    for (auto& x : in)
        x = 1.1f * unit (random);
    if (int8)
        in[1] = 4.0e9f; // quantises to INT_MIN, whose low byte is 0
    // 127 · 127 three times and 127 · 126 once: every block adds the odd 64389.
    if (spec.largeSums)
        for (int j = 0; j < cols; ++j)
            in[(size_t) j] = j % 4 == 3 ? 126.0f / 127.0f : 1.0f;
    if (spec.edgeInputs)
    {
        // Meant for int8 layers without a diagonal. There the inputs reach the output only through
        // quantised, so the result stays finite; a diagonal or float weights would carry the NaN
        // into the output, and NaN never compares equal.
        const float inf = std::numeric_limits<float>::infinity();
        // The large values sit where 127x crosses 2^30 or 2^31. For example 16909320 times 127 is
        // 2147483640, which as a float rounds up to 2147483648 and so is already outside the
        // 32-bit range.
        const float edges[] { -0.5f / 127.0f, -1.5f / 127.0f, 0.5f / 127.0f, 2.5f / 127.0f, -0.0f, -1.0e-30f,
                              std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1.0e10f, -1.0e10f,
                              8454660.0f, -8454660.0f, 8454661.0f, -8454661.0f, 16909320.0f, -16909320.0f,
                              -16909321.0f, 16909322.0f, -16909330.0f, -1.0078740f, 3.0e-3f, -7.5f / 127.0f };
        // Then random ones; groups of four mix easy and delicate inputs.
        for (size_t j = 0; j < std::size (edges) && j < in.size(); ++j)
            in[j] = edges[j];
    }

    std::vector<float> y ((size_t) rows, 0.0f), floatWeights;
    std::vector<int8_t> int8Weights;
    std::vector<int32_t> index;
    std::vector<float> scale ((size_t) rows);
    for (auto& s : scale)
        s = 0.001f * (1.0f + unit (random));

    // One int8 block, eight rows by the four inputs from `position`: its weights and the library's sums.
    auto addInt8Block = [&] (int row, int position)
    {
        // Where this block's 32 weights begin. An index is kept because push_back may move the
        // vector's storage.
        const size_t first = int8Weights.size();
        for (int i = 0; i < 32; ++i)
            int8Weights.push_back (spec.largeSums ? (int8_t) 127 : (int8_t) byte (random));
        for (int k = 0; k < 8; ++k)
        {
            // Int8 blocks are stored row by row: weight 4k + l belongs to row k and input l. The
            // four products are summed exactly as integers, at most 4 · 128 · 128 = 65536 in size,
            // and only the block's total is added as a float. That is why the order of blocks
            // matters once a row's sum passes 2^24.
            int sum = 0;
            for (int l = 0; l < 4; ++l)
                sum += int8Weights[first + (size_t) (4 * k + l)] * quantised (in[(size_t) (position + l)]);
            y[(size_t) (row + k)] += (float) sum;
        }
    };

    if (sparse)
    {
        for (int row = 0; row < rows; row += 8)
        {
            // Row blocks with no inputs, and one with a negative count, as the index allows.
            const int count = row == 8 ? 0 : row == 16 ? -3 : 1 + (int) (random() % 5u);
            // The index is one flat list: a count for each group of eight rows, followed by that
            // many positions. A zero or negative count is followed by none, so the next group's
            // count comes directly after it.
            index.push_back (count);
            for (int j = 0; j < count; ++j)
            {
                // A position is the first of four inputs in a row, so the largest is cols - 4. It
                // need not be a multiple of four, and the same one may come up twice; both blocks
                // then add to the same rows.
                const int position = (int) (random() % (unsigned) (cols - 3));
                index.push_back (position);
                if (int8)
                {
                    addInt8Block (row, position);
                }
                else
                {
                    const size_t first = floatWeights.size();
                    for (int i = 0; i < 32; ++i)
                        floatWeights.push_back (unit (random));
                    // Float blocks are stored input by input, unlike the int8 ones: weight 8l + k
                    // belongs to input l and row k. Each row still adds its inputs in rising
                    // order.
                    for (int l = 0; l < 4; ++l)
                        for (int k = 0; k < 8; ++k)
                            y[(size_t) (row + k)] += floatWeights[first + (size_t) (8 * l + k)] * in[(size_t) (position + l)];
                }
            }
        }
    }
    else if (int8)
    {
        for (int row = 0; row < rows; row += 8)
            for (int j = 0; j < cols; j += 4)
                addInt8Block (row, j);
    }
    else
    {
        floatWeights.resize ((size_t) rows * (size_t) cols);
        for (auto& w : floatWeights)
            w = unit (random);
        // Dense float weights are stored by column, so weight j · rows + i joins input j to output
        // i. With 19 rows, input 2 starts at weight 38.
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j)
                y[(size_t) i] += floatWeights[(size_t) j * (size_t) rows + (size_t) i] * in[(size_t) j];
    }

    // Scale first, then bias, then diagonal. Each step rounds, so another order would give other
    // bits, and the bias must not be scaled.
    if (int8)
        for (int i = 0; i < rows; ++i)
            y[(size_t) i] *= scale[(size_t) i];

    std::vector<float> bias ((size_t) rows), diag ((size_t) rows);
    for (auto& b : bias)
        b = unit (random);
    for (auto& d : diag)
        d = unit (random);
    if (spec.bias)
        for (int i = 0; i < rows; ++i)
            y[(size_t) i] += bias[(size_t) i];
    // The diagonal holds three runs of cols weights, one for each gate, and each multiplies the
    // same inputs. It takes the raw float inputs even in an int8 layer, where the weights see the
    // quantised ones.
    if (spec.diag)
        for (int i = 0; i < cols; ++i)
            for (int gate = 0; gate < 3; ++gate)
                y[(size_t) (i + gate * cols)] += diag[(size_t) (i + gate * cols)] * in[(size_t) i];

    BuiltLayer built;
    built.expected = y;
    built.in = memory.put (in);
    built.out = memory.reserve ((size_t) rows);
    built.weights = int8 ? memory.put (int8Weights) : memory.put (floatWeights);
    built.index = sparse ? memory.put (index) : 0;

    // Nine 32-bit words, with 0 for a part the layer lacks. By byte offset: bias 0, int8 weights
    // 8, float weights 12, index 16, diagonal 20, scale 24, cols 28, rows 32. The refusal tests
    // write to these offsets by number, so keep the two in step.
    const std::vector<uint32_t> descriptor {
        spec.bias ? memory.put (bias) : 0u, 0u,
        int8 ? built.weights : 0u, int8 ? 0u : built.weights,
        built.index, spec.diag ? memory.put (diag) : 0u,
        int8 ? memory.put (scale) : 0u,
        (uint32_t) cols, (uint32_t) rows };
    built.descriptor = memory.put (descriptor);
    return built;
}

TEST (RnnoiseKernels, EveryLayerKindMatchesTheLibrarysArithmeticExactly)
{
    // The int8 layer of 1200 inputs has 300 blocks a row, each adding 64389. The sum passes 2^24 =
    // 16777216 at the 261st block and would reach 19316700, so from there a kernel that adds in
    // another order can round differently.
    const std::vector<Layer> layers {
        { Weights::sparseFloat, 32, 12 },
        { Weights::sparseFloat, 24, 8, true, true },   // a recurrent layer: bias and diagonal
        { Weights::denseFloat, 19, 7, true },          // sixteen rows, then three one by one
        { Weights::denseFloat, 24, 8, false, true },   // sixteen, then four and four
        { Weights::denseFloat, 75, 9, true },          // thirty-two twice (or sixteen at a time), then the rest
        { Weights::sparseInt8, 32, 20, true },
        { Weights::denseInt8, 24, 8, true, true },
        { Weights::denseInt8, 16, 1100 },              // more than 256 blocks a row: summed block by block
        { Weights::denseInt8, 8, 1200, false, false, true }, // and there the float sums round
        { Weights::denseInt8, 16, 96, true, false, false, true },
        { Weights::sparseInt8, 24, 64, false, false, false, true },
    };

    for (const int kernels : { velmorRnnWidest, velmorRnnBaseline, velmorRnnAvx2 })
        for (size_t n = 0; n < layers.size(); ++n)
        {
            LayerMemory memory;
            // The seed depends on the layer alone, so each kernel choice is given the same weights
            // and inputs.
            const auto built = build (memory, layers[n], 100u + (unsigned) n);
            ASSERT_EQ (memory.run (built.descriptor, built.out, built.in, kernels), 1) << "layer " << n;
            EXPECT_EQ (memory.floats (built.out, layers[n].rows), built.expected)
                << "layer " << n << (kernels == velmorRnnWidest ? ", widest" : kernels == velmorRnnAvx2 ? ", AVX2" : ", baseline");
        }
}

TEST (RnnoiseKernels, RefusesWhatItCannotComputeSafely)
{
    constexpr uint32_t end = LayerMemory::memorySize;

    // One way to break a valid call. The spoil function runs after build and may change the
    // offsets passed to the call, the bytes in memory, or both.
    struct Refusal
    {
        const char* name;
        Layer layer;
        // Changes the built layer, or the call: descriptor, out, in.
        std::function<void (LayerMemory&, BuiltLayer&)> spoil;
    };

    // Valid layers for the cases below to start from. The dense one is 16 by 16, so its rows are
    // not three times its inputs and any diagonal at all is wrong for it.
    const Layer sparse { Weights::sparseInt8, 32, 20 };
    const Layer sparseFloat { Weights::sparseFloat, 32, 12 };
    const Layer dense { Weights::denseInt8, 16, 16 };

    // Each case should break one rule and keep the others. 2052 inputs are still a multiple of
    // four, and the input is moved to a block that large, so only the quantiser's limit is passed.
    // In the sparse cases b.index + 4 is a real position, because the first group's count is at
    // least 1. With 20 inputs the last valid position is 16; 17 would read inputs 17 to 20, one
    // too many.
    const std::vector<Refusal> refusals {
        { "descriptor past the end", dense, [] (LayerMemory&, BuiltLayer& b) { b.descriptor = end - 20; } },
        { "output past the end", dense, [] (LayerMemory&, BuiltLayer& b) { b.out = end - 32; } },
        { "input past the end", dense, [] (LayerMemory&, BuiltLayer& b) { b.in = end - 32; } },
        { "input overlapping the output", dense, [] (LayerMemory&, BuiltLayer& b) { b.in = b.out + 8; } },
        { "unaligned output", dense, [] (LayerMemory&, BuiltLayer& b) { b.out += 2; } },
        { "no rows", dense, [] (LayerMemory& m, BuiltLayer& b) { m.write (b.descriptor + 32, 0); } },
        { "negative inputs", dense, [] (LayerMemory& m, BuiltLayer& b) { m.write (b.descriptor + 28, -4); } },
        { "dense int8 inputs not in fours", dense, [] (LayerMemory& m, BuiltLayer& b) { m.write (b.descriptor + 28, 15); } },
        { "more inputs than the quantiser holds", dense,
          [] (LayerMemory& m, BuiltLayer& b) { m.write (b.descriptor + 28, 2052); b.in = m.reserve (2052); } },
        { "weights past the end", dense, [] (LayerMemory& m, BuiltLayer& b) { m.write (b.descriptor + 8, (int32_t) (end - 64)); } },
        { "diagonal without three gates", dense,
          [] (LayerMemory& m, BuiltLayer& b) { m.write (b.descriptor + 20, (int32_t) b.weights); } },
        { "sparse rows not in eights", sparse, [] (LayerMemory& m, BuiltLayer& b) { m.write (b.descriptor + 32, 30); } },
        { "index past the end", sparse, [] (LayerMemory& m, BuiltLayer& b) { m.write (b.descriptor + 16, (int32_t) (end - 8)); } },
        { "index count running past the end", sparse, [] (LayerMemory& m, BuiltLayer& b) { m.write (b.index, 1 << 28); } },
        { "negative position", sparse, [] (LayerMemory& m, BuiltLayer& b) { m.write (b.index + 4, -1); } },
        { "position of the last three inputs", sparse, [] (LayerMemory& m, BuiltLayer& b) { m.write (b.index + 4, 17); } },
        { "float position past the inputs", sparseFloat,
          [] (LayerMemory& m, BuiltLayer& b) { m.write (b.index + 4, 1 << 20); } },
        { "float weights overlapping the output", sparseFloat,
          [] (LayerMemory& m, BuiltLayer& b) { m.write (b.descriptor + 12, (int32_t) b.out); } },
        // Every position of a sparse layer this narrow is out of range, yet a block reads four inputs.
        { "sparse layer of three inputs at the end", sparseFloat,
          [] (LayerMemory& m, BuiltLayer& b) { m.write (b.descriptor + 28, 3); b.in = end - 12; } },
        { "output overlapping its own descriptor", dense, [] (LayerMemory&, BuiltLayer& b) { b.out = b.descriptor; } },
        { "int8 output where the quantised inputs go", dense,
          [] (LayerMemory&, BuiltLayer& b) { b.out = LayerMemory::stackPointer - 2048; } },
        { "int8 input where the quantised inputs go", dense,
          [] (LayerMemory&, BuiltLayer& b) { b.in = LayerMemory::stackPointer - 2048 + 8; } },
    };

    for (const auto& refusal : refusals)
    {
        {
            // The same layer must be accepted before it is spoiled. Without this, a case could
            // pass because the layer was refused for some other reason.
            LayerMemory unspoiled;
            const auto built = build (unspoiled, refusal.layer, 5);
            ASSERT_EQ (unspoiled.run (built.descriptor, built.out, built.in), 1) << refusal.name;
        }

        // A fresh memory and the same seed give the layer that was just accepted, now with one
        // thing changed.
        LayerMemory memory;
        auto built = build (memory, refusal.layer, 5);
        refusal.spoil (memory, built);
        EXPECT_EQ (memory.run (built.descriptor, built.out, built.in), 0) << refusal.name;
    }

    LayerMemory memory;
    const auto built = build (memory, dense, 5);
    EXPECT_EQ (memory.run (built.descriptor, built.out, built.in, velmorRnnTranslated), 0) << "no kernel asked for";
}
//==============================================================================
// The FFT and the pitch correlation, in a memory of our own: that they compute what the library's do
// (the whole network above holds them to the translated code bit for bit), and that they leave to the
// translated code every call they cannot take safely.

// The library's FFT state for 960 points (radices 5, 3, 4, 4, 4), its tables and an input.
struct BuiltFft
{
    uint32_t state = 0, in = 0, out = 0, bitrev = 0, twiddles = 0;
    std::vector<std::complex<double>> spectrum; // what the transform should give
};

BuiltFft buildFft (LayerMemory& memory)
{
    constexpr int n = 960;
    const int radices[] { 5, 3, 4, 4, 4 };
    std::vector<int32_t> bitrev (n);
    for (int i = 0; i < n; ++i)
    {
        // The input index's digits, least significant by the first radix, give the output index's digits.
        int rest = i, index = 0, weight = n;
        // The digit weights are 192, 64, 16, 4 and 1. Input 17 has the digits 2, 0, 1, 0, 0, as 17
        // = 2 + 5 · (0 + 3 · 1), so it goes to 2 · 192 + 1 · 16 = 400.
        for (int radix : radices)
        {
            weight /= radix;
            index += (rest % radix) * weight;
            rest /= radix;
        }
        bitrev[(size_t) i] = index;
    }

    std::vector<float> twiddles, input;
    for (int i = 0; i < n; ++i)
    {
        twiddles.push_back ((float) std::cos (-2.0 * M_PI * i / n));
        twiddles.push_back ((float) std::sin (-2.0 * M_PI * i / n));
        input.push_back ((float) std::sin (0.37 * i) + 0.1f * (float) (i % 7));
        input.push_back ((float) std::cos (0.11 * i));
    }

    BuiltFft built;
    built.bitrev = memory.put (bitrev);
    built.twiddles = memory.put (twiddles);
    built.in = memory.put (input);
    built.out = memory.reserve (2 * n);
    // Thirteen 32-bit words, all overwritten below: the size at byte 0, the scale at 4, sixteen
    // 16-bit factors from 12, then the offsets of the bit-reversal table at 44 and the twiddles at
    // 48.
    built.state = memory.reserve (13);
    const float scale = 1.0f / n;
    int32_t scaleBits;
    // write takes an integer, so the float's bits are copied across; a cast would turn 1/960 into
    // 0.
    std::memcpy (&scaleBits, &scale, 4);
    memory.write (built.state, n);
    memory.write (built.state + 4, scaleBits);
    memory.write (built.state + 8, -1);
    // Pairs of a radix and the size left after it: 960 / 5 = 192, 192 / 3 = 64, then 16, 4 and 1.
    // The unused pairs stay zero.
    const int16_t factors[16] { 5, 192, 3, 64, 4, 16, 4, 4, 4, 1 };
    // Packs a pair into one word with the radix in the low half, so on a little-endian machine the
    // two 16-bit values lie in memory in array order.
    for (int k = 0; k < 8; ++k)
        memory.write (built.state + 12 + 4 * (uint32_t) k, (int32_t) (uint16_t) factors[2 * k] | ((int32_t) factors[2 * k + 1] << 16));
    memory.write (built.state + 44, (int32_t) built.bitrev);
    memory.write (built.state + 48, (int32_t) built.twiddles);

    // The transform straight from its definition, in double precision and divided by n as the
    // state's scale asks. It uses neither the factors nor the tables, so a mistake in those can't
    // cancel out in the comparison.
    for (int k = 0; k < n; ++k)
    {
        std::complex<double> sum;
        for (int i = 0; i < n; ++i)
            sum += std::complex<double> (input[2 * (size_t) i], input[2 * (size_t) i + 1]) * std::polar (1.0, -2.0 * M_PI * i * k / n);
        built.spectrum.push_back (sum / (double) n);
    }
    return built;
}

TEST (RnnoiseKernels, FftAndPitchCorrelationTakeOnlyWhatTheyCanComputeSafely)
{
    constexpr uint32_t end = LayerMemory::memorySize;

    for (const int kernels : { velmorRnnWidest, velmorRnnBaseline })
    {
        LayerMemory memory;
        const auto built = buildFft (memory);
        ASSERT_EQ (memory.fft (built.state, built.in, built.out, kernels), 1);
        const auto out = memory.floats (built.out, 2 * 960);
        // The reference is computed another way and in double precision, so this compares within a
        // tolerance; it takes the largest distance over all 960 points.
        double worst = 0.0;
        for (size_t k = 0; k < built.spectrum.size(); ++k)
            worst = std::max (worst, std::abs (built.spectrum[k] - std::complex<double> (out[2 * k], out[2 * k + 1])));
        EXPECT_LT (worst, 1.0e-6) << "kernels " << kernels;
    }

    struct FftRefusal
    {
        const char* name;
        std::function<void (LayerMemory&, BuiltFft&)> spoil;
    };
    // Again one rule at a time. A radix of 2 with 480 left still makes 960, so only the radix is
    // wrong; 60 after the radix 3 does not follow from 192; and 960 in the bit-reversal table is
    // one past the last valid index, 959.
    const std::vector<FftRefusal> fftRefusals {
        { "state past the end", [] (LayerMemory&, BuiltFft& b) { b.state = end - 16; } },
        { "no points", [] (LayerMemory& m, BuiltFft& b) { m.write (b.state, 0); } },
        { "more points than it takes", [] (LayerMemory& m, BuiltFft& b) { m.write (b.state, 1 << 20); } },
        { "a radix of 2", [] (LayerMemory& m, BuiltFft& b) { m.write (b.state + 12, 2 | (480 << 16)); } },
        { "factors that do not make the size", [] (LayerMemory& m, BuiltFft& b) { m.write (b.state + 16, 3 | (60 << 16)); } },
        { "a bit-reversal index past the output", [] (LayerMemory& m, BuiltFft& b) { m.write (b.bitrev + 4 * 17, 960); } },
        { "bit-reversal table past the end", [] (LayerMemory& m, BuiltFft& b) { m.write (b.state + 44, (int32_t) (end - 64)); } },
        { "twiddles past the end", [] (LayerMemory& m, BuiltFft& b) { m.write (b.state + 48, (int32_t) (end - 64)); } },
        { "output overlapping the input", [] (LayerMemory&, BuiltFft& b) { b.out = b.in + 8; } },
        { "output over its own twiddles", [] (LayerMemory&, BuiltFft& b) { b.out = b.twiddles; } },
        { "output past the end", [] (LayerMemory&, BuiltFft& b) { b.out = end - 64; } },
        { "unaligned output", [] (LayerMemory&, BuiltFft& b) { b.out += 2; } },
    };
    for (const auto& refusal : fftRefusals)
    {
        LayerMemory memory;
        auto built = buildFft (memory);
        refusal.spoil (memory, built);
        EXPECT_EQ (memory.fft (built.state, built.in, built.out), 0) << refusal.name;
    }
    {
        LayerMemory memory;
        const auto built = buildFft (memory);
        EXPECT_EQ (memory.fft (built.state, built.in, built.out, velmorRnnTranslated), 0) << "no kernel asked for";
    }

    // The correlation: each lag summed from zero in order, bit for bit; 147 lags leave a tail after the
    // register-wide groups.
    constexpr int len = 240, lags = 147;
    // The signal needs len + lags - 1 = 386 samples, because the last lag, 146, reads up to y[146
    // + 239] = y[385].
    std::vector<float> x (len), y (len + lags - 1);
    std::mt19937 random (11);
    std::uniform_real_distribution<float> uniform (-1000.0f, 1000.0f);
    for (auto& v : x)
        v = uniform (random);
    for (auto& v : y)
        v = uniform (random);
    std::vector<float> expected (lags);
    for (int i = 0; i < lags; ++i)
    {
        float sum = 0.0f;
        for (int j = 0; j < len; ++j)
            sum = sum + x[(size_t) j] * y[(size_t) (i + j)];
        expected[(size_t) i] = sum;
    }

    // 147 lags leave three over whether they are taken in groups of 4, 8 or 16, so the tail runs
    // at any of these widths.
    for (const int kernels : { velmorRnnWidest, velmorRnnBaseline })
    {
        LayerMemory memory;
        const uint32_t xs = memory.put (x), ys = memory.put (y), out = memory.reserve (lags);
        ASSERT_EQ (memory.xcorr (xs, ys, out, len, lags, kernels), 1);
        const auto got = memory.floats (out, lags);
        EXPECT_EQ (std::memcmp (got.data(), expected.data(), sizeof (float) * lags), 0) << "kernels " << kernels;
    }

    struct XcorrRefusal
    {
        const char* name;
        uint32_t x, y, out;
        int32_t len, lags;
        int kernels;
    };
    LayerMemory memory;
    const uint32_t xs = memory.put (x), ys = memory.put (y), out = memory.reserve (lags);
    // The sizes in bytes show why these fail: the signal takes 386 · 4 = 1544, more than the 400
    // left before the end, and the output 147 · 4 = 588, more than 100.
    const XcorrRefusal xcorrRefusals[] {
        { "output overlapping the signal", xs, ys, ys + 64, len, lags, velmorRnnWidest },
        { "output overlapping the frame", xs, ys, xs, len, lags, velmorRnnWidest },
        { "signal past the end", xs, end - 400, out, len, lags, velmorRnnWidest },
        { "output past the end", xs, ys, end - 100, len, lags, velmorRnnWidest },
        { "unaligned frame", xs + 1, ys, out, len, lags, velmorRnnWidest },
        { "empty frame", xs, ys, out, 0, lags, velmorRnnWidest },
        { "negative lags", xs, ys, out, len, -3, velmorRnnWidest },
        { "no kernel asked for", xs, ys, out, len, lags, velmorRnnTranslated },
    };
    for (const auto& refusal : xcorrRefusals)
        EXPECT_EQ (memory.xcorr (refusal.x, refusal.y, refusal.out, refusal.len, refusal.lags, refusal.kernels), 0) << refusal.name;
}

// The network's own frames hold the activations to the translated code; here what they do at the
// edges, and what they refuse.
TEST (RnnoiseKernels, ActivationsGiveOneResultPerInputAndTakeOnlyWhatTheyCanComputeSafely)
{
    // The codes passed as the kind of activation. The refusals below use 3 as one that must not be
    // taken.
    constexpr int32_t sigmoid = 1, tanh = 2;
    const float inf = std::numeric_limits<float>::infinity();
    // The checks below pick results by position, so add new inputs at the end. Thirteen values
    // make three groups of four and one left over.
    const std::vector<float> inputs { 0.0f, -0.0f, 0.3f, -0.3f, 4.5f, -4.5f, 40.0f, -40.0f, 1.0e30f, inf, -inf,
                                      std::numeric_limits<float>::quiet_NaN(), 1.0e-20f };
    // Results are compared as bits because NaN is not equal to itself and -0.0 equals 0.0.
    auto bits = [] (float f) { uint32_t b; std::memcpy (&b, &f, 4); return b; };

    for (const int32_t kind : { sigmoid, tanh })
    {
        // Each input alone (the one-by-one tail) and among the others (the four-at-a-time body) gives the
        // same bits, in place or apart.
        LayerMemory memory;
        const uint32_t in = memory.put (inputs), apart = memory.reserve (inputs.size());
        ASSERT_EQ (memory.activation (apart, in, (int32_t) inputs.size(), kind), 1);
        const auto together = memory.floats (apart, (int) inputs.size());
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            // A block of one value, used as both input and output. It runs on the baseline kernel
            // while the whole list ran on the widest, so equal bits also mean the two kernels
            // agree.
            const uint32_t one = memory.put (std::vector<float> { inputs[i] });
            ASSERT_EQ (memory.activation (one, one, 1, kind, velmorRnnBaseline), 1);
            EXPECT_EQ (bits (memory.floats (one, 1)[0]), bits (together[i])) << "activation " << kind << ", input " << inputs[i];
        }

        // Saturated, odd or centred, and NaN as the translation gives it.
        const float middle = kind == sigmoid ? 0.5f : 0.0f;
        EXPECT_EQ (together[0], middle);
        // Exact values, not near ones: the true sigmoid of -40 is about 4e-18, yet 0 is expected,
        // so the activations must saturate fully.
        EXPECT_EQ (together[6], 1.0f);
        EXPECT_EQ (together[7], kind == sigmoid ? 0.0f : -1.0f);
        // The results for 0.3 and -0.3 must lie equally far from the middle: around 0 for tanh,
        // around 0.5 for sigmoid.
        EXPECT_EQ (together[2] - middle, middle - together[3]);
        EXPECT_EQ (bits (together[11]), 0x7fc00000u);
        if (kind == tanh)
            EXPECT_TRUE (std::signbit (together[1]));
    }

    constexpr uint32_t end = LayerMemory::memorySize;
    LayerMemory memory;
    // Neither activation maps 0.25 to itself (tanh gives about 0.245, sigmoid about 0.562), so
    // anything written over this block would show in the check below.
    const uint32_t in = memory.put (std::vector<float> (64, 0.25f));
    const struct
    {
        const char* name;
        uint32_t out, in;
        int32_t n, kind;
        int kernels;
    } refusals[] {
        { "output a little past the input", in + 4, in, 64, tanh, velmorRnnWidest },
        { "input a little past the output", in, in + 8, 32, sigmoid, velmorRnnWidest },
        { "output past the end", end - 16, in, 64, tanh, velmorRnnWidest },
        { "input past the end", in, end - 16, 64, tanh, velmorRnnWidest },
        { "unaligned", in + 2, in + 2, 8, tanh, velmorRnnWidest },
        { "nothing to do", in, in, 0, tanh, velmorRnnWidest },
        { "another activation", in, in, 64, 3, velmorRnnWidest },
        { "no kernel asked for", in, in, 64, tanh, velmorRnnTranslated },
    };
    // All cases share one memory, so each must leave the block as it was for the next. Using
    // exactly the same block for input and output is allowed, as above; a partial overlap is not,
    // since writing one result could destroy an input still to be read.
    for (const auto& refusal : refusals)
    {
        EXPECT_EQ (memory.activation (refusal.out, refusal.in, refusal.n, refusal.kind, refusal.kernels), 0) << refusal.name;
        EXPECT_EQ (memory.floats (in, 64), std::vector<float> (64, 0.25f)) << refusal.name << ": nothing written";
    }
}
} // namespace
