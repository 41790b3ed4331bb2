/* Native stand-ins for the translated module's hottest functions, working on its linear memory: the
   linear layers, the FFT, the pitch cross-correlation and the sigmoid and tanh activations.
   The translated function stays as the fallback for anything a stand-in does not take. */
#ifndef VELMOR_RNNOISE_NATIVE_H
#define VELMOR_RNNOISE_NATIVE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct Z_rnnoise_instance_t;

/* Which code runs the linear layers: the translated function, the native kernel with the SSE2 every
   x86-64 processor has, the native kernel with the widest instructions this processor has, or with
   AVX2 where the processor has it but none of the wider (dot-product) instructions. */
enum
{
    velmorRnnTranslated = 0,
    velmorRnnBaseline = 1,
    velmorRnnWidest = 2,
    velmorRnnAvx2 = 3
};

/* The module's imports: its own instance, and the kernels it runs. */
struct Z_a_instance_t
{
    struct Z_rnnoise_instance_t* module;
    int kernels;
};

/* One linear layer (the library's compute_linear) on the layer descriptor at `layer`, writing the
   outputs at `out` from the inputs at `in`, all addresses in `memory`, with velmorRnnBaseline or
   velmorRnnWidest (or velmorRnnAvx2) kernels; `stackPointer` is the module's, below which the translated code keeps an
   int8 layer's quantised inputs. Gives the same floats as the translated function, bit for bit (NaN
   payloads aside). Returns 0 without computing anything final when it does not take the call: a
   descriptor it does not know, an address out of bounds, operands overlapping what the translated
   code writes. The caller then runs the translated function, which traps where it must. */
int velmorRnnComputeLinear (uint8_t* memory, uint64_t memorySize, uint32_t stackPointer, uint32_t layer,
                            uint32_t out, uint32_t in, int kernels);

/* The library's FFT (rnn_fft_c) of the state at `state`, from `in` to `out`, and its pitch cross-
   correlation (rnn_pitch_xcorr: xcorr[i] = the sum over j < len of x[j] * y[i + j], for i < lags), with
   velmorRnnBaseline, velmorRnnWidest or velmorRnnAvx2 kernels: the same floats as the translated functions, bit for
   bit. Each returns 0 without writing anything when it does not take the call (a state or arguments it
   does not know, an address out of bounds, an output overlapping what it reads); the caller then runs
   the translated function. */
int velmorRnnFft (uint8_t* memory, uint64_t memorySize, uint32_t state, uint32_t in, uint32_t out, int kernels);
int velmorRnnPitchXcorr (uint8_t* memory, uint64_t memorySize, uint32_t x, uint32_t y, uint32_t xcorr, int32_t len,
                         int32_t lags, int kernels);

/* The library's activations (rnn_compute_activation_c) for its sigmoid (1) and tanh (2), from `n` floats
   at `in` to `out` (the same address, or apart), each through its rational tanh approximation: the same
   floats as the translated function, NaN as the translation gives it. Returns 0 without writing anything
   for any other activation or when it does not take the call; the caller then runs the translated one. */
int velmorRnnActivation (uint8_t* memory, uint64_t memorySize, uint32_t out, uint32_t in, int32_t n,
                         int32_t activation, int kernels);

#ifdef __cplusplus
}
#endif

#endif
