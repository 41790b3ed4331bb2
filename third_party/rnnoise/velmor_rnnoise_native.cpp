// The network's linear layers, natively and vectorised, on the translated module's linear memory.
//
// The translated code runs every multiply-accumulate as a scalar load, multiply and add, and that is
// four fifths of a frame. This does the same arithmetic in the same order for each output, so the
// floats come out identical (NaN payloads aside: an addition's operands may come in the other order);
// only the int8 layers sum in integers, which is exact for the same reason the library's float sums
// of integers are (see sumsExactInIntegers).

#include "velmor_rnnoise_native.h"

#include <algorithm>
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
 #define VELMOR_RNN_VNNI_TARGET __attribute__ ((target ("avx2,avxvnni")))
 #include <immintrin.h>
#elif VELMOR_RNN_SSE2 && defined(_MSC_VER)
 #define VELMOR_RNN_AVX2 1
 #define VELMOR_RNN_AVX2_TARGET
 #define VELMOR_RNN_VNNI_TARGET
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

// quantise over a layer's inputs, four at a time where 127 x is well inside the 32-bit range (there the
// truncation, corrected down for negative fractions, is the floor); one by one elsewhere, NaN included.
void quantiseAll (const float* in, int16_t* x, int32_t count) noexcept
{
    int32_t j = 0;
#if VELMOR_RNN_SSE2
    const __m128 limit = _mm_set1_ps (1073741824.0f); // 2^30
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128d half = _mm_set1_pd (0.5);
    for (; j + 4 <= count; j += 4)
    {
        const __m128 scaled = _mm_mul_ps (_mm_set1_ps (127.0f), _mm_loadu_ps (in + j));
        if (_mm_movemask_ps (_mm_cmplt_ps (_mm_and_ps (scaled, magnitude), limit)) != 0xf)
        {
            for (int k = 0; k < 4; ++k)
                x[j + k] = quantise (in[j + k]);
            continue;
        }

        // Each half as doubles, + 0.5 (exact), truncated, minus one where the truncation rose above.
        const auto floorOf = [half] (__m128d value) noexcept
        {
            const __m128d y = _mm_add_pd (value, half);
            const __m128i truncated = _mm_cvttpd_epi32 (y);
            const __m128d above = _mm_cmpgt_pd (_mm_cvtepi32_pd (truncated), y);
            return _mm_add_epi32 (truncated, _mm_shuffle_epi32 (_mm_castpd_si128 (above), _MM_SHUFFLE (3, 3, 2, 0)));
        };
        const __m128i low = floorOf (_mm_cvtps_pd (scaled));
        const __m128i high = floorOf (_mm_cvtps_pd (_mm_movehl_ps (scaled, scaled)));
        // Each whole number's low byte, sign-extended, as sixteen-bit values.
        __m128i whole = _mm_unpacklo_epi64 (low, high);
        whole = _mm_srai_epi32 (_mm_slli_epi32 (whole, 24), 24);
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (x + j), _mm_packs_epi32 (whole, whole));
    }
#endif
    for (; j < count; ++j)
        x[j] = quantise (in[j]);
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

// AVX-VNNI's dot products of bytes, in their 256-bit form.
bool cpuHasAvxVnni() noexcept
{
 #if defined(_MSC_VER) && ! defined(__clang__)
    int info[4];
    __cpuid (info, 0);
    if (info[0] < 7)
        return false;
    __cpuidex (info, 7, 1);
    return ((info[0] >> 4) & 1) != 0;
 #else
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avxvnni") != 0;
 #endif
}

// Read once when the library loads, never on the audio thread.
const bool hasAvx2 = cpuHasAvx2();
const bool hasAvxVnni = hasAvx2 && cpuHasAvxVnni();

// Thirty-two rows at a time in four registers of eight, each row summed as denseFloat sums it.
VELMOR_RNN_AVX2_TARGET int denseFloatRowsAvx2 (int rows, int cols, float* out, const float* weights, const float* in) noexcept
{
    int row = 0;
    for (; row + 32 <= rows; row += 32)
    {
        __m256 y0 = _mm256_setzero_ps(), y1 = y0, y2 = y0, y3 = y0;
        const float* w = weights + row;
        for (int j = 0; j < cols; ++j, w += rows)
        {
            const __m256 xj = _mm256_set1_ps (in[j]);
            y0 = _mm256_add_ps (y0, _mm256_mul_ps (_mm256_loadu_ps (w), xj));
            y1 = _mm256_add_ps (y1, _mm256_mul_ps (_mm256_loadu_ps (w + 8), xj));
            y2 = _mm256_add_ps (y2, _mm256_mul_ps (_mm256_loadu_ps (w + 16), xj));
            y3 = _mm256_add_ps (y3, _mm256_mul_ps (_mm256_loadu_ps (w + 24), xj));
        }
        _mm256_storeu_ps (out + row, y0);
        _mm256_storeu_ps (out + row + 8, y1);
        _mm256_storeu_ps (out + row + 16, y2);
        _mm256_storeu_ps (out + row + 24, y3);
    }
    return row;
}
#endif

// The instructions a call may use.
struct Isa
{
    bool avx2 = false, vnni = false;
};

// Float weights, dense and column-major (input j's weights for all rows at w[j * rows]). Each row
// starts at zero and adds its inputs in order.
void denseFloat (Isa isa, const LinearLayer& layer, float* out, const float* weights, const float* in) noexcept
{
    const int rows = layer.outputs, cols = layer.inputs;
    int row = 0;
#if VELMOR_RNN_AVX2
    if (isa.avx2)
        row = denseFloatRowsAvx2 (rows, cols, out, weights, in);
#else
    (void) isa;
#endif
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
inline void int8RowBlock (float* out, const float* scale, const uint8_t*& weights, int32_t count,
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
VELMOR_RNN_AVX2_TARGET inline void int8RowBlockAvx2 (float* out, const float* scale, const uint8_t*& weights, int32_t count,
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

// Where each block of a row block reads its four inputs: a sparse layer's index, or a dense layer's
// inputs in order. The layer loops keep them by value, in registers: through a reference, each
// block's read of the cursor would wait on the store of the block before.
struct DenseInputs
{
    int32_t blocks;
    int32_t position = -4;

    int32_t rowBlock() noexcept
    {
        position = -4;
        return blocks;
    }
    int32_t next() noexcept { return position += 4; }
    bool isValid() const noexcept { return true; }
};

struct SparseInputs
{
    PositionReader reader;

    int32_t rowBlock() noexcept
    {
        const int32_t count = reader.count();
        return count > 0 ? count : 0;
    }
    int32_t next() noexcept { return reader.position(); }
    bool isValid() const noexcept { return reader.isValid(); }
};

template <typename Inputs>
bool int8Layer (float* out, const float* scale, const uint8_t* weights, int32_t outputs, Inputs inputs, const int16_t* x) noexcept
{
    for (int row = 0; row < outputs; row += 8)
        int8RowBlock (out + row, scale + row, weights, inputs.rowBlock(), x, [&inputs] { return inputs.next(); });
    return inputs.isValid();
}

#if VELMOR_RNN_AVX2
template <typename Inputs>
VELMOR_RNN_AVX2_TARGET bool int8LayerAvx2 (float* out, const float* scale, const uint8_t* weights, int32_t outputs,
                                           Inputs inputs, const int16_t* x) noexcept
{
    for (int row = 0; row < outputs; row += 8)
        int8RowBlockAvx2 (out + row, scale + row, weights, inputs.rowBlock(), x, [&inputs] { return inputs.next(); });
    return inputs.isValid();
}
#endif

#if VELMOR_RNN_AVX2
// A block's four inputs, each plus 128, broadcast to every row's lane.
VELMOR_RNN_VNNI_TARGET inline __m256i inputsVnni (const uint8_t* x) noexcept
{
    int32_t four;
    std::memcpy (&four, x, sizeof (four));
    return _mm256_set1_epi32 (four);
}

// The same sums with AVX-VNNI's byte dot products, which take one operand unsigned: (x + 128) · w
// summed, less 128 · w summed, is x · w summed, every partial sum exact in 32 bits (at most 256 blocks
// of 4 · 255 · 128).
template <typename Inputs>
VELMOR_RNN_VNNI_TARGET bool int8LayerVnni (float* out, const float* scale, const uint8_t* weights, int32_t outputs,
                                           Inputs inputs, const int16_t* x, int32_t count) noexcept
{
    uint8_t shifted[maxQuantisedInputs];
    for (int32_t j = 0; j < count; ++j)
        shifted[j] = static_cast<uint8_t> (x[j] + 128);

    const __m256i offset = _mm256_set1_epi8 (static_cast<char> (0x80));
    for (int row = 0; row < outputs; row += 8)
    {
        const int32_t blocks = inputs.rowBlock();
        __m256 y;
        if (sumsExactInIntegers (blocks))
        {
            __m256i sum = _mm256_setzero_si256(), correction = sum;
            for (int32_t j = 0; j < blocks; ++j, weights += 32)
            {
                const __m256i w = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (weights));
                sum = _mm256_dpbusd_avx_epi32 (sum, inputsVnni (shifted + inputs.next()), w);
                correction = _mm256_dpbusd_avx_epi32 (correction, offset, w);
            }
            y = _mm256_cvtepi32_ps (_mm256_sub_epi32 (sum, correction));
        }
        else
        {
            y = _mm256_setzero_ps();
            for (int32_t j = 0; j < blocks; ++j, weights += 32)
            {
                const __m256i w = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (weights));
                const __m256i sum = _mm256_dpbusd_avx_epi32 (_mm256_setzero_si256(), inputsVnni (shifted + inputs.next()), w);
                const __m256i correction = _mm256_dpbusd_avx_epi32 (_mm256_setzero_si256(), offset, w);
                y = _mm256_add_ps (y, _mm256_cvtepi32_ps (_mm256_sub_epi32 (sum, correction)));
            }
        }
        _mm256_storeu_ps (out + row, _mm256_mul_ps (y, _mm256_loadu_ps (scale + row)));
    }
    return inputs.isValid();
}
#endif

// A whole int8 layer, in the widest form the call may use.
template <typename Inputs>
bool int8Rows (Isa isa, float* out, const float* scale, const uint8_t* weights, int32_t outputs, Inputs inputs,
               const int16_t* x, int32_t count) noexcept
{
#if VELMOR_RNN_AVX2
    if (isa.vnni)
        return int8LayerVnni (out, scale, weights, outputs, inputs, x, count);
    if (isa.avx2)
        return int8LayerAvx2 (out, scale, weights, outputs, inputs, x);
#else
    (void) isa;
    (void) count;
#endif
    return int8Layer (out, scale, weights, outputs, inputs, x);
}

bool sparseInt8 (Isa isa, const Memory& memory, const LinearLayer& layer, float* out, const int16_t* x) noexcept
{
    const SparseInputs inputs { PositionReader (memory.at (layer.weightsIndex), layer.inputs) };
    return int8Rows (isa, out, reinterpret_cast<const float*> (memory.at (layer.scale)), memory.at (layer.int8Weights),
                     layer.outputs, inputs, x, layer.inputs);
}

void denseInt8 (Isa isa, const Memory& memory, const LinearLayer& layer, float* out, const int16_t* x) noexcept
{
    int8Rows (isa, out, reinterpret_cast<const float*> (memory.at (layer.scale)), memory.at (layer.int8Weights),
              layer.outputs, DenseInputs { layer.inputs / 4 }, x, layer.inputs);
}

// out[i] += bias[i], and the recurrent diagonal's out[i + g m] += diag[i + g m] · in[i] for the three gates:
// element by element, four at a time (none of them overlaps the outputs).
void addBias (float* out, const float* bias, int32_t rows) noexcept
{
    int32_t i = 0;
#if VELMOR_RNN_SSE2
    for (; i + 4 <= rows; i += 4)
        _mm_storeu_ps (out + i, _mm_add_ps (_mm_loadu_ps (out + i), _mm_loadu_ps (bias + i)));
#endif
    for (; i < rows; ++i)
        out[i] += bias[i];
}

void addDiagonal (float* out, const float* diag, const float* in, int32_t m) noexcept
{
    for (int gate = 0; gate < 3; ++gate)
    {
        float* y = out + gate * m;
        const float* d = diag + gate * m;
        int32_t i = 0;
#if VELMOR_RNN_SSE2
        for (; i + 4 <= m; i += 4)
            _mm_storeu_ps (y + i, _mm_add_ps (_mm_loadu_ps (y + i), _mm_mul_ps (_mm_loadu_ps (d + i), _mm_loadu_ps (in + i))));
#endif
        for (; i < m; ++i)
            y[i] += d[i] * in[i];
    }
}

bool overlaps (uint32_t a, uint64_t aBytes, uint32_t b, uint64_t bBytes) noexcept
{
    return a < b + bBytes && b < a + aBytes;
}

bool floatAligned (uint32_t address) noexcept { return (address & 3u) == 0; }

bool knownKernels (int kernels) noexcept
{
    return kernels == velmorRnnBaseline || kernels == velmorRnnWidest || kernels == velmorRnnAvx2;
}

Isa isaFor (int kernels) noexcept
{
    Isa isa;
#if VELMOR_RNN_AVX2
    isa.avx2 = kernels != velmorRnnBaseline && hasAvx2;
    isa.vnni = kernels == velmorRnnWidest && hasAvxVnni;
#else
    (void) kernels;
#endif
    return isa;
}
} // namespace

extern "C" int velmorRnnComputeLinear (uint8_t* base, uint64_t size, uint32_t stackPointer, uint32_t layerAddress,
                                       uint32_t outAddress, uint32_t inAddress, int kernels)
{
    if (! knownKernels (kernels))
        return 0;

    const Isa isa = isaFor (kernels);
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
            denseFloat (isa, layer, out, reinterpret_cast<const float*> (memory.at (layer.floatWeights)), in);
        }
    }
    else if (layer.int8Weights != 0)
    {
        if (! blockRows || ! untouchedFloats (layer.scale, 4 * rows))
            return 0;

        // The quantised inputs, as sixteen-bit values for the multiply-add.
        int16_t x[maxQuantisedInputs];
        quantiseAll (in, x, layer.inputs);

        if (layer.weightsIndex != 0)
        {
            if (! checkIndex (memory, layer, blocks) || ! untouched (layer.int8Weights, 32 * blocks)
                || ! untouched (layer.weightsIndex, 4 * (rows / 8 + blocks)))
                return 0;
            if (! sparseInt8 (isa, memory, layer, out, x))
                return 0;
        }
        else
        {
            if (layer.inputs % 4 != 0 || ! untouched (layer.int8Weights, rows * cols))
                return 0;
            denseInt8 (isa, memory, layer, out, x);
        }
    }
    else
    {
        std::memset (out, 0, 4 * rows);
    }

    if (layer.bias != 0)
        addBias (out, reinterpret_cast<const float*> (memory.at (layer.bias)), layer.outputs);

    if (layer.diag != 0)
        addDiagonal (out, reinterpret_cast<const float*> (memory.at (layer.diag)), in, layer.inputs);

    return 1;
}

//==============================================================================
// The library's FFT (its mixed-radix kiss_fft) and pitch cross-correlation, natively, with each float
// operation as the translated code has it, so the results come out the same bit for bit.
namespace
{
struct Complex
{
    float r, i;
};

// The library's FFT state: nfft, scale, shift, sixteen 16-bit factors, then the addresses of the bit-reversal
// table (32-bit indexes) and of the twiddles.
constexpr uint32_t fftStateBytes = 52;
constexpr int maxFactors = 8;
constexpr int32_t largestFft = 1 << 14;

void butterfly4 (Complex* out, int fstride, const Complex* tw, int m, int n, int mm) noexcept
{
    if (m == 1)
    {
        // All twiddles are 1.
        for (int i = 0; i < n; ++i, out += 4)
        {
            const Complex s0 { out[0].r - out[2].r, out[0].i - out[2].i };
            out[0].r += out[2].r;
            out[0].i += out[2].i;
            Complex s1 { out[1].r + out[3].r, out[1].i + out[3].i };
            out[2].r = out[0].r - s1.r;
            out[2].i = out[0].i - s1.i;
            out[0].r += s1.r;
            out[0].i += s1.i;
            s1 = { out[1].r - out[3].r, out[1].i - out[3].i };
            out[1].r = s0.r + s1.i;
            out[1].i = s0.i - s1.r;
            out[3].r = s0.r - s1.i;
            out[3].i = s0.i + s1.r;
        }
        return;
    }

    const int m2 = 2 * m, m3 = 3 * m;
    for (int i = 0; i < n; ++i)
    {
        Complex* f = out + i * mm;
        const Complex *tw1 = tw, *tw2 = tw, *tw3 = tw;
        int j = 0;
#if VELMOR_RNN_SSE2
        // Two butterflies at once, one complex value per half of a register: the same multiplies, adds
        // and subtractions (a subtraction as the addition of the negated value, which is the same).
        const __m128 negateReal = _mm_castsi128_ps (_mm_setr_epi32 (INT32_MIN, 0, INT32_MIN, 0));
        const __m128 negateImag = _mm_castsi128_ps (_mm_setr_epi32 (0, INT32_MIN, 0, INT32_MIN));
        const auto twiddlePair = [] (const Complex* first, const Complex* second) noexcept
        {
            return _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (first)),
                                 reinterpret_cast<const __m64*> (second));
        };
        const auto multiply = [negateReal] (__m128 a, __m128 t) noexcept
        {
            const __m128 real = _mm_shuffle_ps (a, a, _MM_SHUFFLE (2, 2, 0, 0));
            const __m128 imag = _mm_shuffle_ps (a, a, _MM_SHUFFLE (3, 3, 1, 1));
            const __m128 swapped = _mm_shuffle_ps (t, t, _MM_SHUFFLE (2, 3, 0, 1));
            // (a.r·t.r − a.i·t.i, a.r·t.i + a.i·t.r)
            return _mm_add_ps (_mm_mul_ps (real, t), _mm_xor_ps (_mm_mul_ps (imag, swapped), negateReal));
        };
        for (; j + 2 <= m; j += 2, f += 2, tw1 += 2 * fstride, tw2 += 4 * fstride, tw3 += 6 * fstride)
        {
            auto* p0 = reinterpret_cast<float*> (f);
            auto* p1 = reinterpret_cast<float*> (f + m);
            auto* p2 = reinterpret_cast<float*> (f + m2);
            auto* p3 = reinterpret_cast<float*> (f + m3);
            const __m128 s0 = multiply (_mm_loadu_ps (p1), twiddlePair (tw1, tw1 + fstride));
            const __m128 s1 = multiply (_mm_loadu_ps (p2), twiddlePair (tw2, tw2 + 2 * fstride));
            const __m128 s2 = multiply (_mm_loadu_ps (p3), twiddlePair (tw3, tw3 + 3 * fstride));
            __m128 f0 = _mm_loadu_ps (p0);
            const __m128 s5 = _mm_sub_ps (f0, s1);
            f0 = _mm_add_ps (f0, s1);
            const __m128 s3 = _mm_add_ps (s0, s2);
            const __m128 s4 = _mm_sub_ps (s0, s2);
            _mm_storeu_ps (p2, _mm_sub_ps (f0, s3));
            _mm_storeu_ps (p0, _mm_add_ps (f0, s3));
            // (s4.i, −s4.r): f[m] = s5 + it, f[3m] = s5 − it.
            const __m128 turned = _mm_xor_ps (_mm_shuffle_ps (s4, s4, _MM_SHUFFLE (2, 3, 0, 1)), negateImag);
            _mm_storeu_ps (p1, _mm_add_ps (s5, turned));
            _mm_storeu_ps (p3, _mm_sub_ps (s5, turned));
        }
#endif
        for (; j < m; ++j, ++f, tw1 += fstride, tw2 += 2 * fstride, tw3 += 3 * fstride)
        {
            const Complex s0 { f[m].r * tw1->r - f[m].i * tw1->i, f[m].r * tw1->i + f[m].i * tw1->r };
            const Complex s1 { f[m2].r * tw2->r - f[m2].i * tw2->i, f[m2].r * tw2->i + f[m2].i * tw2->r };
            const Complex s2 { f[m3].r * tw3->r - f[m3].i * tw3->i, f[m3].r * tw3->i + f[m3].i * tw3->r };
            const Complex s5 { f[0].r - s1.r, f[0].i - s1.i };
            f[0].r += s1.r;
            f[0].i += s1.i;
            const Complex s3 { s0.r + s2.r, s0.i + s2.i };
            const Complex s4 { s0.r - s2.r, s0.i - s2.i };
            f[m2].r = f[0].r - s3.r;
            f[m2].i = f[0].i - s3.i;
            f[0].r += s3.r;
            f[0].i += s3.i;
            f[m].r = s5.r + s4.i;
            f[m].i = s5.i - s4.r;
            f[m3].r = s5.r - s4.i;
            f[m3].i = s5.i + s4.r;
        }
    }
}

void butterfly3 (Complex* out, int fstride, const Complex* tw, int m, int n, int mm) noexcept
{
    const int m2 = 2 * m;
    const Complex epi3 = tw[fstride * m];
    for (int i = 0; i < n; ++i)
    {
        Complex* f = out + i * mm;
        const Complex *tw1 = tw, *tw2 = tw;
        for (int k = 0; k < m; ++k, ++f, tw1 += fstride, tw2 += 2 * fstride)
        {
            const Complex s1 { f[m].r * tw1->r - f[m].i * tw1->i, f[m].r * tw1->i + f[m].i * tw1->r };
            const Complex s2 { f[m2].r * tw2->r - f[m2].i * tw2->i, f[m2].r * tw2->i + f[m2].i * tw2->r };
            const Complex s3 { s1.r + s2.r, s1.i + s2.i };
            Complex s0 { s1.r - s2.r, s1.i - s2.i };
            f[m].r = f[0].r - s3.r * 0.5f;
            f[m].i = f[0].i - s3.i * 0.5f;
            s0.r *= epi3.i;
            s0.i *= epi3.i;
            f[0].r += s3.r;
            f[0].i += s3.i;
            f[m2].r = f[m].r + s0.i;
            f[m2].i = f[m].i - s0.r;
            f[m].r -= s0.i;
            f[m].i += s0.r;
        }
    }
}

void butterfly5 (Complex* out, int fstride, const Complex* tw, int m, int n, int mm) noexcept
{
    const Complex ya = tw[fstride * m], yb = tw[fstride * 2 * m];
    for (int i = 0; i < n; ++i)
    {
        Complex* f0 = out + i * mm;
        Complex *f1 = f0 + m, *f2 = f0 + 2 * m, *f3 = f0 + 3 * m, *f4 = f0 + 4 * m;
        int u = 0;
#if VELMOR_RNN_SSE2
        // Two butterflies at once, as in butterfly4.
        const __m128 negateReal = _mm_castsi128_ps (_mm_setr_epi32 (INT32_MIN, 0, INT32_MIN, 0));
        const __m128 negateImag = _mm_castsi128_ps (_mm_setr_epi32 (0, INT32_MIN, 0, INT32_MIN));
        const __m128 realLanes = _mm_castsi128_ps (_mm_setr_epi32 (-1, 0, -1, 0));
        const __m128 yaR = _mm_set1_ps (ya.r), yaI = _mm_set1_ps (ya.i), ybR = _mm_set1_ps (yb.r), ybI = _mm_set1_ps (yb.i);
        const auto twiddlePair = [] (const Complex* first, const Complex* second) noexcept
        {
            return _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (first)),
                                 reinterpret_cast<const __m64*> (second));
        };
        const auto multiply = [negateReal] (__m128 a, __m128 t) noexcept
        {
            const __m128 real = _mm_shuffle_ps (a, a, _MM_SHUFFLE (2, 2, 0, 0));
            const __m128 imag = _mm_shuffle_ps (a, a, _MM_SHUFFLE (3, 3, 1, 1));
            const __m128 swapped = _mm_shuffle_ps (t, t, _MM_SHUFFLE (2, 3, 0, 1));
            return _mm_add_ps (_mm_mul_ps (real, t), _mm_xor_ps (_mm_mul_ps (imag, swapped), negateReal));
        };
        const auto swap = [] (__m128 a) noexcept { return _mm_shuffle_ps (a, a, _MM_SHUFFLE (2, 3, 0, 1)); };
        for (; u + 2 <= m; u += 2, f0 += 2, f1 += 2, f2 += 2, f3 += 2, f4 += 2)
        {
            auto* p0 = reinterpret_cast<float*> (f0);
            auto* p1 = reinterpret_cast<float*> (f1);
            auto* p2 = reinterpret_cast<float*> (f2);
            auto* p3 = reinterpret_cast<float*> (f3);
            auto* p4 = reinterpret_cast<float*> (f4);
            const __m128 s0 = _mm_loadu_ps (p0);
            const __m128 s1 = multiply (_mm_loadu_ps (p1), twiddlePair (tw + u * fstride, tw + (u + 1) * fstride));
            const __m128 s2 = multiply (_mm_loadu_ps (p2), twiddlePair (tw + 2 * u * fstride, tw + 2 * (u + 1) * fstride));
            const __m128 s3 = multiply (_mm_loadu_ps (p3), twiddlePair (tw + 3 * u * fstride, tw + 3 * (u + 1) * fstride));
            const __m128 s4 = multiply (_mm_loadu_ps (p4), twiddlePair (tw + 4 * u * fstride, tw + 4 * (u + 1) * fstride));

            const __m128 s7 = _mm_add_ps (s1, s4), s10 = _mm_sub_ps (s1, s4);
            const __m128 s8 = _mm_add_ps (s2, s3), s9 = _mm_sub_ps (s2, s3);
            _mm_storeu_ps (p0, _mm_add_ps (s0, _mm_add_ps (s7, s8)));

            const __m128 s5 = _mm_add_ps (s0, _mm_add_ps (_mm_mul_ps (s7, yaR), _mm_mul_ps (s8, ybR)));
            // (s10.i·ya.i + s9.i·yb.i, −(s10.r·ya.i + s9.r·yb.i))
            const __m128 s6 = _mm_xor_ps (_mm_add_ps (_mm_mul_ps (swap (s10), yaI), _mm_mul_ps (swap (s9), ybI)), negateImag);
            _mm_storeu_ps (p1, _mm_sub_ps (s5, s6));
            _mm_storeu_ps (p4, _mm_add_ps (s5, s6));

            const __m128 s11 = _mm_add_ps (s0, _mm_add_ps (_mm_mul_ps (s7, ybR), _mm_mul_ps (s8, yaR)));
            // (s9.i·ya.i − s10.i·yb.i, s10.r·yb.i − s9.r·ya.i), each lane subtracting in its own order.
            const __m128 nine = _mm_mul_ps (swap (s9), yaI), ten = _mm_mul_ps (swap (s10), ybI);
            const __m128 s12 = _mm_or_ps (_mm_and_ps (realLanes, _mm_sub_ps (nine, ten)), _mm_andnot_ps (realLanes, _mm_sub_ps (ten, nine)));
            _mm_storeu_ps (p2, _mm_add_ps (s11, s12));
            _mm_storeu_ps (p3, _mm_sub_ps (s11, s12));
        }
#endif
        for (; u < m; ++u, ++f0, ++f1, ++f2, ++f3, ++f4)
        {
            const Complex s0 = *f0;
            const Complex& t1 = tw[u * fstride];
            const Complex& t2 = tw[2 * u * fstride];
            const Complex& t3 = tw[3 * u * fstride];
            const Complex& t4 = tw[4 * u * fstride];
            const Complex s1 { f1->r * t1.r - f1->i * t1.i, f1->r * t1.i + f1->i * t1.r };
            const Complex s2 { f2->r * t2.r - f2->i * t2.i, f2->r * t2.i + f2->i * t2.r };
            const Complex s3 { f3->r * t3.r - f3->i * t3.i, f3->r * t3.i + f3->i * t3.r };
            const Complex s4 { f4->r * t4.r - f4->i * t4.i, f4->r * t4.i + f4->i * t4.r };

            const Complex s7 { s1.r + s4.r, s1.i + s4.i };
            const Complex s10 { s1.r - s4.r, s1.i - s4.i };
            const Complex s8 { s2.r + s3.r, s2.i + s3.i };
            const Complex s9 { s2.r - s3.r, s2.i - s3.i };

            f0->r = f0->r + (s7.r + s8.r);
            f0->i = f0->i + (s7.i + s8.i);

            const Complex s5 { s0.r + (s7.r * ya.r + s8.r * yb.r), s0.i + (s7.i * ya.r + s8.i * yb.r) };
            const Complex s6 { s10.i * ya.i + s9.i * yb.i, -(s10.r * ya.i + s9.r * yb.i) };
            *f1 = { s5.r - s6.r, s5.i - s6.i };
            *f4 = { s5.r + s6.r, s5.i + s6.i };

            const Complex s11 { s0.r + (s7.r * yb.r + s8.r * ya.r), s0.i + (s7.i * yb.r + s8.i * ya.r) };
            const Complex s12 { s9.i * ya.i - s10.i * yb.i, s10.r * yb.i - s9.r * ya.i };
            *f2 = { s11.r + s12.r, s11.i + s12.i };
            *f3 = { s11.r - s12.r, s11.i - s12.i };
        }
    }
}

bool aligned (uint32_t address, uint32_t alignment) noexcept { return (address & (alignment - 1)) == 0; }

bool fftNative (const Memory& memory, uint32_t state, uint32_t inAddress, uint32_t outAddress) noexcept
{
    if (! aligned (state, 4) || ! memory.holds (state, fftStateBytes))
        return false;

    const auto nfft = memory.read<int32_t> (state);
    const auto scale = memory.read<float> (state + 4);
    const auto shiftField = memory.read<int32_t> (state + 8);
    int16_t factors[2 * maxFactors];
    std::memcpy (factors, memory.at (state + 12), sizeof (factors));
    const auto bitrevAddress = memory.read<uint32_t> (state + 44);
    const auto twiddleAddress = memory.read<uint32_t> (state + 48);
    const int shift = shiftField > 0 ? shiftField : 0;

    if (nfft <= 0 || nfft > largestFft || shift > 8)
        return false;

    // The stages, checked to factor nfft exactly with radices this code has.
    int fstride[maxFactors + 1];
    fstride[0] = 1;
    int stages = 0, remaining = nfft;
    uint64_t lastTwiddle = 0;
    for (;;)
    {
        if (stages == maxFactors)
            return false;
        const int p = factors[2 * stages], m = factors[2 * stages + 1];
        if ((p != 3 && p != 4 && p != 5) || m <= 0 || remaining != p * m)
            return false;
        fstride[stages + 1] = fstride[stages] * p;
        const uint64_t stride = static_cast<uint64_t> (fstride[stages]) << shift;
        // The farthest twiddle the stage reads: 3 (m − 1) strides for radix 4, 2 m strides for radix 3 and 5.
        lastTwiddle = std::max (lastTwiddle, stride * static_cast<uint64_t> (p == 4 ? 3 * (m - 1) : (p == 5 ? 4 * m : 2 * m)));
        ++stages;
        remaining = m;
        if (m == 1)
            break;
    }

    const uint64_t bytes = 8ull * static_cast<uint64_t> (nfft);
    const uint64_t twiddleBytes = 8 * (lastTwiddle + 1);
    const uint64_t bitrevBytes = 4ull * static_cast<uint64_t> (nfft);
    if (! aligned (inAddress, 4) || ! aligned (outAddress, 4) || ! aligned (twiddleAddress, 4) || ! aligned (bitrevAddress, 4)
        || ! memory.holds (inAddress, bytes) || ! memory.holds (outAddress, bytes)
        || ! memory.holds (bitrevAddress, bitrevBytes) || ! memory.holds (twiddleAddress, twiddleBytes))
        return false;

    // The translated code writes the output while it still reads the rest: nothing it reads may lie there.
    if (overlaps (outAddress, bytes, inAddress, bytes) || overlaps (outAddress, bytes, state, fftStateBytes)
        || overlaps (outAddress, bytes, bitrevAddress, bitrevBytes)
        || overlaps (outAddress, bytes, twiddleAddress, twiddleBytes))
        return false;

    // Every index within the output (as one unsigned comparison, in a loop without a branch).
    const auto* bitrev = reinterpret_cast<const int32_t*> (memory.at (bitrevAddress));
    uint32_t outside = 0;
    for (int32_t i = 0; i < nfft; ++i)
        outside |= static_cast<uint32_t> (bitrev[i]) >= static_cast<uint32_t> (nfft) ? 1u : 0u;
    if (outside != 0)
        return false;

    const auto* in = reinterpret_cast<const Complex*> (memory.at (inAddress));
    auto* out = reinterpret_cast<Complex*> (memory.at (outAddress));
    const auto* tw = reinterpret_cast<const Complex*> (memory.at (twiddleAddress));

    for (int32_t i = 0; i < nfft; ++i)
        out[bitrev[i]] = { scale * in[i].r, scale * in[i].i };

    int m = factors[2 * stages - 1];
    for (int i = stages - 1; i >= 0; --i)
    {
        const int m2 = i != 0 ? factors[2 * i - 1] : 1;
        const int stride = fstride[i] << shift;
        switch (factors[2 * i])
        {
            case 4: butterfly4 (out, stride, tw, m, fstride[i], m2); break;
            case 3: butterfly3 (out, stride, tw, m, fstride[i], m2); break;
            default: butterfly5 (out, stride, tw, m, fstride[i], m2); break;
        }
        m = m2;
    }
    return true;
}

// Each lag's correlation is a sum over the frame in order from zero, as the library's kernel and its
// inner product both add. A sum waits on itself, so several lags run side by side: in the lanes of a
// register, and in several registers (and, for the last few lags, several scalars) in one loop.
template <int registers, int scalars>
void xcorrLagsSse (const float* x, const float* y, float* xcorr, int len) noexcept
{
#if VELMOR_RNN_SSE2
    __m128 acc[registers > 0 ? registers : 1];
    for (auto& a : acc)
        a = _mm_setzero_ps();
#endif
    float sum[scalars > 0 ? scalars : 1] = {};
    constexpr int lanes = 4;

    for (int j = 0; j < len; ++j)
    {
#if VELMOR_RNN_SSE2
        const __m128 xj = _mm_set1_ps (x[j]);
        for (int r = 0; r < registers; ++r)
            acc[r] = _mm_add_ps (acc[r], _mm_mul_ps (xj, _mm_loadu_ps (y + lanes * r + j)));
#endif
        for (int k = 0; k < scalars; ++k)
            sum[k] += x[j] * y[lanes * registers + k + j];
    }

#if VELMOR_RNN_SSE2
    for (int r = 0; r < registers; ++r)
        _mm_storeu_ps (xcorr + lanes * r, acc[r]);
#endif
    for (int k = 0; k < scalars; ++k)
        xcorr[lanes * registers + k] = sum[k];
}

// The last lags after the groups of sixteen (fewer than sixteen), in one loop: up to three registers of
// four and up to three scalars.
void xcorrFewLags (const float* x, const float* y, float* xcorr, int len, int lags) noexcept
{
    using Kernel = void (*) (const float*, const float*, float*, int);
    static constexpr Kernel kernels[4][4] {
        { nullptr, xcorrLagsSse<0, 1>, xcorrLagsSse<0, 2>, xcorrLagsSse<0, 3> },
        { xcorrLagsSse<1, 0>, xcorrLagsSse<1, 1>, xcorrLagsSse<1, 2>, xcorrLagsSse<1, 3> },
        { xcorrLagsSse<2, 0>, xcorrLagsSse<2, 1>, xcorrLagsSse<2, 2>, xcorrLagsSse<2, 3> },
        { xcorrLagsSse<3, 0>, xcorrLagsSse<3, 1>, xcorrLagsSse<3, 2>, xcorrLagsSse<3, 3> },
    };
    if (lags > 0 && lags < 16)
        kernels[lags / 4][lags % 4] (x, y, xcorr, len);
}

void pitchXcorrBaseline (const float* x, const float* y, float* xcorr, int len, int lags) noexcept
{
    int lag = 0;
#if VELMOR_RNN_SSE2
    for (; lag + 16 <= lags; lag += 16)
        xcorrLagsSse<4, 0> (x, y + lag, xcorr + lag, len);
    xcorrFewLags (x, y + lag, xcorr + lag, len, lags - lag);
#else
    for (; lag + 3 <= lags; lag += 3)
        xcorrLagsSse<0, 3> (x, y + lag, xcorr + lag, len);
    xcorrFewLags (x, y + lag, xcorr + lag, len, lags - lag);
#endif
}

#if VELMOR_RNN_AVX2
// Thirty-two lags in four registers of eight.
VELMOR_RNN_AVX2_TARGET void xcorr32LagsAvx2 (const float* x, const float* y, float* xcorr, int len) noexcept
{
    __m256 a = _mm256_setzero_ps(), b = a, c = a, d = a;
    for (int j = 0; j < len; ++j)
    {
        const __m256 xj = _mm256_set1_ps (x[j]);
        a = _mm256_add_ps (a, _mm256_mul_ps (xj, _mm256_loadu_ps (y + j)));
        b = _mm256_add_ps (b, _mm256_mul_ps (xj, _mm256_loadu_ps (y + j + 8)));
        c = _mm256_add_ps (c, _mm256_mul_ps (xj, _mm256_loadu_ps (y + j + 16)));
        d = _mm256_add_ps (d, _mm256_mul_ps (xj, _mm256_loadu_ps (y + j + 24)));
    }
    _mm256_storeu_ps (xcorr, a);
    _mm256_storeu_ps (xcorr + 8, b);
    _mm256_storeu_ps (xcorr + 16, c);
    _mm256_storeu_ps (xcorr + 24, d);
}

VELMOR_RNN_AVX2_TARGET void pitchXcorrAvx2 (const float* x, const float* y, float* xcorr, int len, int lags) noexcept
{
    int lag = 0;
    for (; lag + 32 <= lags; lag += 32)
        xcorr32LagsAvx2 (x, y + lag, xcorr + lag, len);
    pitchXcorrBaseline (x, y + lag, xcorr + lag, len, lags - lag);
}
#endif
} // namespace

extern "C" int velmorRnnFft (uint8_t* base, uint64_t size, uint32_t state, uint32_t in, uint32_t out, int kernels)
{
    if (! knownKernels (kernels))
        return 0;
    return fftNative (Memory (base, size), state, in, out) ? 1 : 0;
}

extern "C" int velmorRnnPitchXcorr (uint8_t* base, uint64_t size, uint32_t x, uint32_t y, uint32_t xcorr, int32_t len,
                                    int32_t lags, int kernels)
{
    if (! knownKernels (kernels) || len <= 0 || lags <= 0 || len > (1 << 20)
        || lags > (1 << 20))
        return 0;

    const Memory memory (base, size);
    const uint64_t xBytes = 4ull * static_cast<uint64_t> (len), yBytes = 4ull * static_cast<uint64_t> (len + lags - 1);
    const uint64_t outBytes = 4ull * static_cast<uint64_t> (lags);
    if (! floatAligned (x) || ! floatAligned (y) || ! floatAligned (xcorr) || ! memory.holds (x, xBytes)
        || ! memory.holds (y, yBytes) || ! memory.holds (xcorr, outBytes) || overlaps (xcorr, outBytes, x, xBytes)
        || overlaps (xcorr, outBytes, y, yBytes))
        return 0;

    const auto* xs = reinterpret_cast<const float*> (memory.at (x));
    const auto* ys = reinterpret_cast<const float*> (memory.at (y));
    auto* out = reinterpret_cast<float*> (memory.at (xcorr));
#if VELMOR_RNN_AVX2
    if (isaFor (kernels).avx2)
        pitchXcorrAvx2 (xs, ys, out, len, lags);
    else
#endif
        pitchXcorrBaseline (xs, ys, out, len, lags);
    return 1;
}

//==============================================================================
// The sigmoid and tanh of the network's layers, four at a time.
namespace
{
constexpr int32_t sigmoidActivation = 1, tanhActivation = 2;

// The translation's constants, each a double literal rounded to float as the translation rounds it.
const float tanhA = static_cast<float> (0.608630419), tanhB = static_cast<float> (96.3923569),
            tanhC = static_cast<float> (952.528015), tanhD = static_cast<float> (11.8860092),
            tanhE = static_cast<float> (413.368011), tanhF = static_cast<float> (952.723999);

// The translation's min and max give their own quiet NaN for a NaN operand.
float canonicalNan() noexcept
{
    const uint32_t bits = 0x7fc00000u;
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

float tanhApprox (float x) noexcept
{
    const float x2 = x * x;
    float num = x2 * tanhA;
    num += tanhB;
    num *= x2;
    num += tanhC;
    num *= x;
    float den = x2 * tanhD;
    den += tanhE;
    den *= x2;
    den += tanhF;
    const float r = num / den;
    if (r != r)
        return canonicalNan();
    const float low = r < 1.0f ? r : 1.0f;
    return low > -1.0f ? low : -1.0f;
}

#if VELMOR_RNN_SSE2
inline __m128 tanhApprox4 (__m128 x) noexcept
{
    const __m128 x2 = _mm_mul_ps (x, x);
    const __m128 num = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (x2, _mm_set1_ps (tanhA)), _mm_set1_ps (tanhB)), x2),
                                               _mm_set1_ps (tanhC)),
                                   x);
    const __m128 den = _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (x2, _mm_set1_ps (tanhD)), _mm_set1_ps (tanhE)), x2),
                                   _mm_set1_ps (tanhF));
    const __m128 r = _mm_div_ps (num, den);
    // min and max with the NaN as the second operand, which they then return; then the translation's NaN.
    const __m128 clamped = _mm_max_ps (_mm_set1_ps (-1.0f), _mm_min_ps (_mm_set1_ps (1.0f), r));
    const __m128 nan = _mm_cmpunord_ps (r, r);
    return _mm_or_ps (_mm_and_ps (nan, _mm_set1_ps (canonicalNan())), _mm_andnot_ps (nan, clamped));
}
#endif

void activation (float* out, const float* in, int32_t n, bool sigmoid) noexcept
{
    int32_t i = 0;
#if VELMOR_RNN_SSE2
    const __m128 half = _mm_set1_ps (0.5f);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 x = _mm_loadu_ps (in + i);
        _mm_storeu_ps (out + i, sigmoid ? _mm_add_ps (_mm_mul_ps (tanhApprox4 (_mm_mul_ps (x, half)), half), half)
                                        : tanhApprox4 (x));
    }
#endif
    for (; i < n; ++i)
        out[i] = sigmoid ? tanhApprox (in[i] * 0.5f) * 0.5f + 0.5f : tanhApprox (in[i]);
}
} // namespace

extern "C" int velmorRnnActivation (uint8_t* base, uint64_t size, uint32_t out, uint32_t in, int32_t n, int32_t kind,
                                    int kernels)
{
    if (! knownKernels (kernels) || (kind != sigmoidActivation && kind != tanhActivation) || n <= 0 || n > (1 << 20))
        return 0;

    // The translated loop reads each input just before it writes that output: in place, or apart.
    const Memory memory (base, size);
    const uint64_t bytes = 4ull * static_cast<uint64_t> (n);
    if (! floatAligned (out) || ! floatAligned (in) || ! memory.holds (out, bytes) || ! memory.holds (in, bytes)
        || (out != in && overlaps (out, bytes, in, bytes)))
        return 0;

    activation (reinterpret_cast<float*> (memory.at (out)), reinterpret_cast<const float*> (memory.at (in)), n,
                kind == sigmoidActivation);
    return 1;
}
