/* Traps of the translated RNNoise module end here (see dsp/RnnoiseModule.cpp). */
#ifndef VELMOR_WASM_TRAP_H
#define VELMOR_WASM_TRAP_H
#include "wasm-rt.h"
#ifdef __cplusplus
extern "C"
#endif
WASM_RT_NO_RETURN void velmorWasmTrap (wasm_rt_trap_t code);
#endif
