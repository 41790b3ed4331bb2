// The network's linear layers, natively and vectorised, on the translated module's linear memory.
//
// The translated code runs every multiply-accumulate as a scalar load, multiply and add, and that is
// four fifths of a frame. This does the same arithmetic in the same order for each output, so the
// floats come out identical (NaN payloads aside: an addition's operands may come in the other order);
// only the int8 layers sum in integers, which is exact for the same reason the library's float sums
// of integers are (see sumsExactInIntegers).

#include "velmor_rnnoise_native.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #define VELMOR_RNN_SSE2 1
 #include <emmintrin.h>
#else
 #define VELMOR_RNN_SSE2 0
#endif

// The int8 layers also have an AVX2 form, chosen at run time: the build itself assumes only SSE2.
#if VELMOR_RNN_SSE2 && (defined(__GNUC__) || defined(__clang__))
 #define VELMOR_RNN_AVX2 1
 #define VELMOR_RNN_AVX2_TARGET __attribute__ ((target ("avx2")))
 #include <immintrin.h>
#elif VELMOR_RNN_SSE2 && defined(_MSC_VER)
 #define VELMOR_RNN_AVX2 1
 #define VELMOR_RNN_AVX2_TARGET
 #include <immintrin.h>
 #include <intrin.h>
#else
 #define VELMOR_RNN_AVX2 0
#endif

namespace
{
// The library's own limit on a quantised layer's inputs (its stack buffer).
constexpr int maxQuantisedInputs = 2048;

// The fields of the library's LinearLayer, as readLayer finds them in the module's 32-bit memory.
struct LinearLayer
{
    uint32_t bias, int8Weights, floatWeights, weightsIndex, diag, scale;
    int32_t inputs, outputs;
};

class Memory
{
public:
    Memory (uint8_t* data, uint64_t bytes) noexcept : base (data), size (bytes) {}

    bool holds (uint64_t address, uint64_t bytes) const noexcept { return address + bytes <= size; }

    template <typename T>
    T read (uint32_t address) const noexcept
    {
        T value;
        std::memcpy (&value, base + address, sizeof (T));
        return value;
    }

    uint8_t* at (uint32_t address) const noexcept { return base + address; }

private:
    uint8_t* base;
    uint64_t size;
};

bool readLayer (const Memory& memory, uint32_t address, LinearLayer& layer) noexcept
{
    if (! memory.holds (address, 36))
        return false;

    layer.bias = memory.read<uint32_t> (address);
    layer.int8Weights = memory.read<uint32_t> (address + 8);
    layer.floatWeights = memory.read<uint32_t> (address + 12);
    layer.weightsIndex = memory.read<uint32_t> (address + 16);
    layer.diag = memory.read<uint32_t> (address + 20);
    layer.scale = memory.read<uint32_t> (address + 24);
    layer.inputs = memory.read<int32_t> (address + 28);
    layer.outputs = memory.read<int32_t> (address + 32);
    return true;
}

// A sparse layer's index: per block of eight rows, a count and then that many input positions, each
// the first of four consecutive inputs. Checks the index lies in memory and counts its blocks (each
// 32 weights); the positions are checked as they are used (see PositionReader).
bool checkIndex (const Memory& memory, const LinearLayer& layer, uint64_t& blocks) noexcept
{
    blocks = 0;
    uint64_t cursor = layer.weightsIndex;

    for (int row = 0; row < layer.outputs; row += 8)
    {
        if (! memory.holds (cursor, 4))
            return false;

        const auto count = memory.read<int32_t> (static_cast<uint32_t> (cursor));
        cursor += 4;

        if (count > 0)
        {
            cursor += 4ull * static_cast<uint64_t> (count);
            blocks += static_cast<uint64_t> (count);
        }
    }

    return memory.holds (layer.weightsIndex, cursor - layer.weightsIndex);
}

// Reads a sparse index in order. A position that is not the first of four real inputs makes the
// reader invalid, and it then gives 0 so that the block in hand stays in bounds (a sparse layer has at
// least four inputs); the caller drops the whole result. The outputs overlap nothing the translated
// code reads, so what was written before does not change what the fallback computes.
class PositionReader
{
public:
    PositionReader (const uint8_t* index, int32_t inputs) noexcept : cursor (index), lastPosition (inputs - 4) {}

    int32_t count() noexcept { return next(); }

    int32_t position() noexcept
    {
        const int32_t value = next();
        if (value < 0 || value > lastPosition)
        {
            valid = false;
            return 0;
        }
        return value;
    }

    bool isValid() const noexcept { return valid; }

private:
    int32_t next() noexcept
    {
        int32_t value;
        std::memcpy (&value, cursor, 4);
        cursor += 4;
        return value;
    }

    const uint8_t* cursor;
    int32_t lastPosition;
    bool valid = true;
};

// An int8 block adds at most 4 * 128 * 128 = 2^16 to a row; after at most 256 blocks every partial
// sum is an integer of at most 2^24, which a float holds exactly. The library adds each block's
// integer sum to a float, so summing in integers and converting once gives the same float.
bool sumsExactInIntegers (int64_t blocksPerRow) noexcept { return blocksPerRow <= 256; }

// The library's input quantisation: (int) floor (.5 + 127 * x) in double, kept to its low byte,
// with the wasm conversion's out-of-range and NaN result (INT_MIN, whose low byte is 0).
int8_t quantise (float x) noexcept
{
    const float scaled = 127.0f * x;
    const double rounded = std::floor (static_cast<double> (scaled) + 0.5);
    const int32_t whole = std::fabs (rounded) < 2147483648.0 ? static_cast<int32_t> (rounded) : INT32_MIN;
    return static_cast<int8_t> (static_cast<uint8_t> (static_cast<uint32_t> (whole) & 0xffu));
}

//==============================================================================
// Float weights, sparse: eight rows by four inputs a block, the weights of input l for rows 0..7 at
// w[8l .. 8l+7]. Each row adds input 0, 1, 2, 3 in turn, as the library does.
bool sparseFloat (const Memory& memory, const LinearLayer& layer, float* out, const float* in) noexcept
{
    PositionReader index (memory.at (layer.weightsIndex), layer.inputs);
    const uint8_t* weights = memory.at (layer.floatWeights);

    for (int row = 0; row < layer.outputs; row += 8)
    {
        const int32_t count = index.count();
#if VELMOR_RNN_SSE2
        __m128 low = _mm_setzero_ps(), high = _mm_setzero_ps();
        for (int32_t j = 0; j < count; ++j, weights += 32 * sizeof (float))
        {
            const float* x = in + index.position();
            const auto* w = reinterpret_cast<const float*> (weights);
            for (int l = 0; l < 4; ++l)
            {
                const __m128 xl = _mm_set1_ps (x[l]);
                low = _mm_add_ps (low, _mm_mul_ps (_mm_loadu_ps (w + 8 * l), xl));
                high = _mm_add_ps (high, _mm_mul_ps (_mm_loadu_ps (w + 8 * l + 4), xl));
            }
        }
        _mm_storeu_ps (out + row, low);
        _mm_storeu_ps (out + row + 4, high);
#else
        float y[8] = {};
        for (int32_t j = 0; j < count; ++j, weights += 32 * sizeof (float))
        {
            const float* x = in + index.position();
            float w[32];
            std::memcpy (w, weights, sizeof (w));
            for (int l = 0; l < 4; ++l)
                for (int k = 0; k < 8; ++k)
                    y[k] += w[8 * l + k] * x[l];
        }
        std::memcpy (out + row, y, sizeof (y));
#endif
    }

    return index.isValid();
}

// Float weights, dense and column-major (input j's weights for all rows at w[j * rows]). Each row
// starts at zero and adds its inputs in order.
void denseFloat (const LinearLayer& layer, float* out, const float* weights, const float* in) noexcept
{
    const int rows = layer.outputs, cols = layer.inputs;
    int row = 0;
#if VELMOR_RNN_SSE2
    for (; row + 16 <= rows; row += 16)
    {
        __m128 y0 = _mm_setzero_ps(), y1 = y0, y2 = y0, y3 = y0;
        const float* w = weights + row;
        for (int j = 0; j < cols; ++j, w += rows)
        {
            const __m128 xj = _mm_set1_ps (in[j]);
            y0 = _mm_add_ps (y0, _mm_mul_ps (_mm_loadu_ps (w), xj));
            y1 = _mm_add_ps (y1, _mm_mul_ps (_mm_loadu_ps (w + 4), xj));
            y2 = _mm_add_ps (y2, _mm_mul_ps (_mm_loadu_ps (w + 8), xj));
            y3 = _mm_add_ps (y3, _mm_mul_ps (_mm_loadu_ps (w + 12), xj));
        }
        _mm_storeu_ps (out + row, y0);
        _mm_storeu_ps (out + row + 4, y1);
        _mm_storeu_ps (out + row + 8, y2);
        _mm_storeu_ps (out + row + 12, y3);
    }
    for (; row + 4 <= rows; row += 4)
    {
        __m128 y = _mm_setzero_ps();
        const float* w = weights + row;
        for (int j = 0; j < cols; ++j, w += rows)
            y = _mm_add_ps (y, _mm_mul_ps (_mm_loadu_ps (w), _mm_set1_ps (in[j])));
        _mm_storeu_ps (out + row, y);
    }
#endif
    for (; row < rows; ++row)
    {
        float y = 0.0f;
        for (int j = 0; j < cols; ++j)
            y += weights[static_cast<size_t> (j) * static_cast<size_t> (rows) + static_cast<size_t> (row)] * in[j];
        out[row] = y;
    }
}

//==============================================================================
// Int8 weights: eight rows by four inputs a block, row k's four weights at w[4k .. 4k+3]; each block's
// integer sum per row goes into a float, then the row is multiplied by its scale.
#if VELMOR_RNN_SSE2
// Rows 0..3 from two registers of pair sums [r0a r0b r1a r1b], [r2a r2b r3a r3b].
inline __m128i addPairs (__m128i rows01, __m128i rows23) noexcept
{
    const __m128 a = _mm_castsi128_ps (rows01), b = _mm_castsi128_ps (rows23);
    const __m128i even = _mm_castps_si128 (_mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128 (_mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
    return _mm_add_epi32 (even, odd);
}

inline __m128i widenLow (__m128i bytes) noexcept { return _mm_srai_epi16 (_mm_unpacklo_epi8 (bytes, bytes), 8); }
inline __m128i widenHigh (__m128i bytes) noexcept { return _mm_srai_epi16 (_mm_unpackhi_epi8 (bytes, bytes), 8); }

// The four inputs at `x` as sixteen-bit values, twice.
inline __m128i inputPair (const int16_t* x) noexcept
{
    const __m128i four = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (x));
    return _mm_unpacklo_epi64 (four, four);
}

struct BlockSums
{
    __m128i r01 = _mm_setzero_si128(), r23 = r01, r45 = r01, r67 = r01;

    void add (const uint8_t* w, __m128i x) noexcept
    {
        const __m128i first = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (w));
        const __m128i second = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (w + 16));
        r01 = _mm_add_epi32 (r01, _mm_madd_epi16 (widenLow (first), x));
        r23 = _mm_add_epi32 (r23, _mm_madd_epi16 (widenHigh (first), x));
        r45 = _mm_add_epi32 (r45, _mm_madd_epi16 (widenLow (second), x));
        r67 = _mm_add_epi32 (r67, _mm_madd_epi16 (widenHigh (second), x));
    }

    __m128 low() const noexcept { return _mm_cvtepi32_ps (addPairs (r01, r23)); }
    __m128 high() const noexcept { return _mm_cvtepi32_ps (addPairs (r45, r67)); }
};
#endif

// Runs one row block whose blocks come from `nextInput` (a position in x per block).
template <typename NextInput>
void int8RowBlock (float* out, const float* scale, const uint8_t*& weights, int32_t count,
                   const int16_t* x, NextInput&& nextInput) noexcept
{
#if VELMOR_RNN_SSE2
    __m128 low, high;
    if (sumsExactInIntegers (count))
    {
        BlockSums sums;
        for (int32_t j = 0; j < count; ++j, weights += 32)
            sums.add (weights, inputPair (x + nextInput()));
        low = sums.low();
        high = sums.high();
    }
    else
    {
        low = _mm_setzero_ps();
        high = low;
        for (int32_t j = 0; j < count; ++j, weights += 32)
        {
            BlockSums sums;
            sums.add (weights, inputPair (x + nextInput()));
            low = _mm_add_ps (low, sums.low());
            high = _mm_add_ps (high, sums.high());
        }
    }
    _mm_storeu_ps (out, _mm_mul_ps (low, _mm_loadu_ps (scale)));
    _mm_storeu_ps (out + 4, _mm_mul_ps (high, _mm_loadu_ps (scale + 4)));
#else
    float y[8] = {};
    for (int32_t j = 0; j < count; ++j, weights += 32)
    {
        const int16_t* xj = x + nextInput();
        const auto* w = reinterpret_cast<const int8_t*> (weights);
        for (int k = 0; k < 8; ++k)
            y[k] += static_cast<float> (w[4 * k] * xj[0] + w[4 * k + 1] * xj[1] + w[4 * k + 2] * xj[2] + w[4 * k + 3] * xj[3]);
    }
    for (int k = 0; k < 8; ++k)
        out[k] = y[k] * scale[k];
#endif
}

#if VELMOR_RNN_AVX2
bool cpuHasAvx2() noexcept
{
 #if defined(_MSC_VER) && ! defined(__clang__)
    int info[4];
    __cpuid (info, 0);
    if (info[0] < 7)
        return false;
    __cpuid (info, 1);
    const bool osSavesYmm = ((info[2] >> 27) & 1) != 0 && ((info[2] >> 28) & 1) != 0 && (_xgetbv (0) & 6) == 6;
    __cpuidex (info, 7, 0);
    return osSavesYmm && ((info[1] >> 5) & 1) != 0;
 #else
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
 #endif
}

// Read once when the library loads, never on the audio thread.
const bool hasAvx2 = cpuHasAvx2();

// Eight lanes: rows 0..3 (first) or 4..7 (second), two half-sums per row.
VELMOR_RNN_AVX2_TARGET inline void addBlockAvx2 (__m256i& first, __m256i& second, const uint8_t* w, const int16_t* xj) noexcept
{
    int64_t four;
    std::memcpy (&four, xj, sizeof (four));
    const __m256i xv = _mm256_set1_epi64x (four);
    const __m256i w03 = _mm256_cvtepi8_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (w)));
    const __m256i w47 = _mm256_cvtepi8_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (w + 16)));
    first = _mm256_add_epi32 (first, _mm256_madd_epi16 (w03, xv));
    second = _mm256_add_epi32 (second, _mm256_madd_epi16 (w47, xv));
}

// hadd gives rows 0 1 4 5 | 2 3 6 7; the permute puts them in order.
VELMOR_RNN_AVX2_TARGET inline __m256 rowsAvx2 (const __m256i& first, const __m256i& second) noexcept
{
    return _mm256_cvtepi32_ps (_mm256_permute4x64_epi64 (_mm256_hadd_epi32 (first, second), _MM_SHUFFLE (3, 1, 2, 0)));
}

// The same row block as int8RowBlock, a row pair's four weights widened at once.
template <typename NextInput>
VELMOR_RNN_AVX2_TARGET void int8RowBlockAvx2 (float* out, const float* scale, const uint8_t*& weights, int32_t count,
                                             const int16_t* x, NextInput&& nextInput) noexcept
{
    __m256 y;
    if (sumsExactInIntegers (count))
    {
        __m256i first = _mm256_setzero_si256(), second = first;
        for (int32_t j = 0; j < count; ++j, weights += 32)
            addBlockAvx2 (first, second, weights, x + nextInput());
        y = rowsAvx2 (first, second);
    }
    else
    {
        y = _mm256_setzero_ps();
        for (int32_t j = 0; j < count; ++j, weights += 32)
        {
            __m256i first = _mm256_setzero_si256(), second = first;
            addBlockAvx2 (first, second, weights, x + nextInput());
            y = _mm256_add_ps (y, rowsAvx2 (first, second));
        }
    }
    _mm256_storeu_ps (out, _mm256_mul_ps (y, _mm256_loadu_ps (scale)));
}
#endif

// One row block, in the widest form this processor has unless the baseline is asked for.
template <typename NextInput>
void int8Rows (bool widest, float* out, const float* scale, const uint8_t*& weights, int32_t count,
               const int16_t* x, NextInput&& nextInput) noexcept
{
#if VELMOR_RNN_AVX2
    if (widest && hasAvx2)
    {
        int8RowBlockAvx2 (out, scale, weights, count, x, nextInput);
        return;
    }
#else
    (void) widest;
#endif
    int8RowBlock (out, scale, weights, count, x, nextInput);
}

bool sparseInt8 (bool widest, const Memory& memory, const LinearLayer& layer, float* out, const int16_t* x) noexcept
{
    PositionReader index (memory.at (layer.weightsIndex), layer.inputs);
    const uint8_t* weights = memory.at (layer.int8Weights);
    const auto* scale = reinterpret_cast<const float*> (memory.at (layer.scale));

    for (int row = 0; row < layer.outputs; row += 8)
    {
        const int32_t count = index.count();
        int8Rows (widest, out + row, scale + row, weights, count > 0 ? count : 0, x, [&index] { return index.position(); });
    }

    return index.isValid();
}

void denseInt8 (bool widest, const Memory& memory, const LinearLayer& layer, float* out, const int16_t* x) noexcept
{
    const uint8_t* weights = memory.at (layer.int8Weights);
    const auto* scale = reinterpret_cast<const float*> (memory.at (layer.scale));
    const int32_t blocks = layer.inputs / 4;

    for (int row = 0; row < layer.outputs; row += 8)
    {
        int32_t position = -4;
        int8Rows (widest, out + row, scale + row, weights, blocks, x, [&position] { return position += 4; });
    }
}

bool overlaps (uint32_t a, uint64_t aBytes, uint32_t b, uint64_t bBytes) noexcept
{
    return a < b + bBytes && b < a + aBytes;
}

bool floatAligned (uint32_t address) noexcept { return (address & 3u) == 0; }
} // namespace

extern "C" int velmorRnnComputeLinear (uint8_t* base, uint64_t size, uint32_t stackPointer, uint32_t layerAddress,
                                       uint32_t outAddress, uint32_t inAddress, int kernels)
{
    if (kernels != velmorRnnBaseline && kernels != velmorRnnWidest)
        return 0;

    const bool widest = kernels == velmorRnnWidest;
    const Memory memory (base, size);
    LinearLayer layer;
    if (! readLayer (memory, layerAddress, layer) || layer.inputs <= 0 || layer.outputs <= 0)
        return 0;

    const auto rows = static_cast<uint64_t> (layer.outputs), cols = static_cast<uint64_t> (layer.inputs);
    const bool int8Layer = layer.floatWeights == 0 && layer.int8Weights != 0;

    // What the translated code writes before it has read everything: the outputs, as it goes, and for
    // an int8 layer its quantised inputs, just below the module's stack pointer. Anything it reads that
    // overlaps them would give other numbers here, so such a layer stays with it.
    const uint64_t outBytes = 4 * rows;
    if (int8Layer && (stackPointer < maxQuantisedInputs || cols > maxQuantisedInputs))
        return 0;
    const uint32_t scratch = stackPointer - maxQuantisedInputs;

    auto untouched = [&] (uint32_t address, uint64_t bytes)
    {
        return memory.holds (address, bytes) && ! overlaps (outAddress, outBytes, address, bytes)
               && ! (int8Layer && overlaps (scratch, cols, address, bytes));
    };
    auto untouchedFloats = [&] (uint32_t address, uint64_t bytes) { return floatAligned (address) && untouched (address, bytes); };

    if (! floatAligned (outAddress) || ! memory.holds (outAddress, outBytes)
        || (int8Layer && overlaps (scratch, cols, outAddress, outBytes))
        || ! untouched (layerAddress, 36) || ! untouchedFloats (inAddress, 4 * cols))
        return 0;

    if (layer.bias != 0 && ! untouchedFloats (layer.bias, 4 * rows))
        return 0;

    // The recurrent weights' diagonal: three gates of `inputs` rows each.
    if (layer.diag != 0 && (rows != 3 * cols || ! untouchedFloats (layer.diag, 4 * rows)))
        return 0;

    // A sparse block reads four inputs, however its position came out.
    if (layer.weightsIndex != 0 && layer.inputs < 4)
        return 0;

    const bool blockRows = layer.outputs % 8 == 0;
    uint64_t blocks = 0;

    auto* out = reinterpret_cast<float*> (memory.at (outAddress));
    const auto* in = reinterpret_cast<const float*> (memory.at (inAddress));

    if (layer.floatWeights != 0)
    {
        if (layer.weightsIndex != 0)
        {
            if (! blockRows || ! checkIndex (memory, layer, blocks)
                || ! untouchedFloats (layer.floatWeights, 32 * sizeof (float) * blocks)
                || ! untouched (layer.weightsIndex, 4 * (rows / 8 + blocks)))
                return 0;
            if (! sparseFloat (memory, layer, out, in))
                return 0;
        }
        else
        {
            if (! untouchedFloats (layer.floatWeights, 4 * rows * cols))
                return 0;
            denseFloat (layer, out, reinterpret_cast<const float*> (memory.at (layer.floatWeights)), in);
        }
    }
    else if (layer.int8Weights != 0)
    {
        if (! blockRows || ! untouchedFloats (layer.scale, 4 * rows))
            return 0;

        // The quantised inputs, as sixteen-bit values for the multiply-add.
        int16_t x[maxQuantisedInputs];
        for (int32_t j = 0; j < layer.inputs; ++j)
            x[j] = quantise (in[j]);

        if (layer.weightsIndex != 0)
        {
            if (! checkIndex (memory, layer, blocks) || ! untouched (layer.int8Weights, 32 * blocks)
                || ! untouched (layer.weightsIndex, 4 * (rows / 8 + blocks)))
                return 0;
            if (! sparseInt8 (widest, memory, layer, out, x))
                return 0;
        }
        else
        {
            if (layer.inputs % 4 != 0 || ! untouched (layer.int8Weights, rows * cols))
                return 0;
            denseInt8 (widest, memory, layer, out, x);
        }
    }
    else
    {
        std::memset (out, 0, 4 * rows);
    }

    if (layer.bias != 0)
    {
        const auto* bias = reinterpret_cast<const float*> (memory.at (layer.bias));
        for (int32_t i = 0; i < layer.outputs; ++i)
            out[i] += bias[i];
    }

    if (layer.diag != 0)
    {
        const auto* diag = reinterpret_cast<const float*> (memory.at (layer.diag));
        const int32_t m = layer.inputs;
        for (int32_t i = 0; i < m; ++i)
        {
            out[i] += diag[i] * in[i];
            out[i + m] += diag[i + m] * in[i];
            out[i + 2 * m] += diag[i + 2 * m] * in[i];
        }
    }

    return 1;
}
