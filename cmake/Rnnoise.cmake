# RNNoise (0.2 model) from its npm package, translated from WebAssembly to C with Debian's wasm2c.
# The package is fetched by pinned version and checked against a pinned SHA-512 before anything in it is used.
set(VELMOR_RNNOISE_PACKAGE "@jitsi/rnnoise-wasm")
set(VELMOR_RNNOISE_VERSION "0.2.1")
set(VELMOR_RNNOISE_SHA512 "8848fbef0c30e37a52d98abe71f2d96fe845b88ecbe5c722b01cf33cc70e8e32ec1b8fcb025903d42639f3ff2073ce271dd2c11a60ff38f2161a7bd89d7bc1d0")

find_program(VELMOR_NPM npm REQUIRED)
find_program(VELMOR_WASM2C wasm2c REQUIRED)
find_program(VELMOR_BASE64 base64 REQUIRED)
find_file(VELMOR_WASM_RT_IMPL wasm-rt-impl.c PATHS /usr/share/wabt/wasm2c /usr/src/wasm2c NO_DEFAULT_PATH REQUIRED)
get_filename_component(VELMOR_WASM_RT_DIR "${VELMOR_WASM_RT_IMPL}" DIRECTORY)

set(dir "${CMAKE_BINARY_DIR}/rnnoise")
set(tarball "${dir}/jitsi-rnnoise-wasm-${VELMOR_RNNOISE_VERSION}.tgz")
set(generated "${dir}/rnnoise_wasm.c")

if(NOT EXISTS "${generated}")
    file(MAKE_DIRECTORY "${dir}")
    if(NOT EXISTS "${tarball}")
        execute_process(COMMAND "${VELMOR_NPM}" pack "${VELMOR_RNNOISE_PACKAGE}@${VELMOR_RNNOISE_VERSION}"
                                --pack-destination "${dir}" --silent
                        WORKING_DIRECTORY "${dir}" RESULT_VARIABLE result OUTPUT_QUIET)
        if(NOT result EQUAL 0 OR NOT EXISTS "${tarball}")
            message(FATAL_ERROR "Could not fetch ${VELMOR_RNNOISE_PACKAGE}@${VELMOR_RNNOISE_VERSION} with npm")
        endif()
    endif()

    file(SHA512 "${tarball}" actual)
    if(NOT actual STREQUAL VELMOR_RNNOISE_SHA512)
        file(REMOVE "${tarball}")
        message(FATAL_ERROR "${VELMOR_RNNOISE_PACKAGE}@${VELMOR_RNNOISE_VERSION}: checksum mismatch, refusing to build with it")
    endif()

    file(ARCHIVE_EXTRACT INPUT "${tarball}" DESTINATION "${dir}/package")
    # The 0.2 model is the wasm embedded as base64 in the synchronous loader.
    execute_process(COMMAND sh -c "grep -o 'data:application/octet-stream;base64,[A-Za-z0-9+/=]\\{1000,\\}' \"$1\" | head -n 1 | cut -d, -f2 | \"$2\" -d > \"$3\""
                            sh "${dir}/package/package/dist/rnnoise-sync.js" "${VELMOR_BASE64}" "${dir}/rnnoise.wasm"
                    RESULT_VARIABLE result)
    file(SIZE "${dir}/rnnoise.wasm" wasmSize)
    if(NOT result EQUAL 0 OR wasmSize LESS 100000)
        message(FATAL_ERROR "Could not extract the RNNoise model from ${VELMOR_RNNOISE_PACKAGE}")
    endif()

    execute_process(COMMAND "${VELMOR_WASM2C}" "${dir}/rnnoise.wasm" -n rnnoise -o "${generated}.tmp"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "wasm2c failed on the RNNoise model")
    endif()
    file(RENAME "${generated}.tmp.h" "${dir}/rnnoise_wasm.h")
    file(READ "${generated}.tmp" source)
    string(REPLACE "rnnoise_wasm.c.tmp.h" "rnnoise_wasm.h" source "${source}")
    file(WRITE "${generated}" "${source}")
    file(REMOVE "${generated}.tmp")
endif()

# The translation with its linear layers, its FFT, its pitch correlation and its sigmoid and tanh
# handed to our native kernels; each translated function stays as the fallback for a call its kernel does not take.
# Rewritten only when it would change.
file(READ "${generated}" source)

# Renames a translated function to <name>_translated, so that the stand-in appended below takes its name.
function(velmor_rnnoise_stand_in name parameters)
    set(definition "static void ${name}(Z_rnnoise_instance_t* instance, ${parameters}) {")
    string(FIND "${source}" "${definition}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "The RNNoise translation has no ${name} of the expected form")
    endif()
    string(REPLACE "${definition}"
        "static void ${name}_translated(Z_rnnoise_instance_t* instance, ${parameters}) {" patched "${source}")
    set(source "${patched}" PARENT_SCOPE)
endfunction()

# The FFT is translated for the library's one static state, whose address opens the function body.
string(FIND "${source}" "static void w2c_rnn_fft_c(Z_rnnoise_instance_t* instance, u32 w2c_p0, u32 w2c_p1) {" fftAt)
string(SUBSTRING "${source}" ${fftAt} 1000 fftOpening)
string(REGEX MATCH "FUNC_PROLOGUE;[^=]*= ([0-9]+)u;" fftOpening "${fftOpening}")
if(fftAt EQUAL -1 OR NOT fftOpening)
    message(FATAL_ERROR "The RNNoise translation's FFT does not open with its state's address")
endif()
set(fftState "${CMAKE_MATCH_1}")

velmor_rnnoise_stand_in(w2c_rnn_compute_linear_c "u32 w2c_p0, u32 w2c_p1, u32 w2c_p2")
velmor_rnnoise_stand_in(w2c_rnn_fft_c "u32 w2c_p0, u32 w2c_p1")
velmor_rnnoise_stand_in(w2c_rnn_pitch_xcorr "u32 w2c_p0, u32 w2c_p1, u32 w2c_p2, u32 w2c_p3, u32 w2c_p4")
velmor_rnnoise_stand_in(w2c_rnn_compute_activation_c "u32 w2c_p0, u32 w2c_p1, u32 w2c_p2, u32 w2c_p3")
string(APPEND source [=[

#include "velmor_rnnoise_native.h"

static void w2c_rnn_compute_linear_c(Z_rnnoise_instance_t* instance, u32 w2c_p0, u32 w2c_p1, u32 w2c_p2) {
  const int kernels = instance->Z_a_instance->kernels;
  if (kernels != velmorRnnTranslated
      && velmorRnnComputeLinear(instance->w2c_c.data, instance->w2c_c.size, instance->w2c___stack_pointer,
                                w2c_p0, w2c_p1, w2c_p2, kernels))
    return;
  w2c_rnn_compute_linear_c_translated(instance, w2c_p0, w2c_p1, w2c_p2);
}

static void w2c_rnn_fft_c(Z_rnnoise_instance_t* instance, u32 w2c_p0, u32 w2c_p1) {
  const int kernels = instance->Z_a_instance->kernels;
  if (kernels != velmorRnnTranslated
      && velmorRnnFft(instance->w2c_c.data, instance->w2c_c.size, VELMOR_RNN_FFT_STATE, w2c_p0, w2c_p1, kernels))
    return;
  w2c_rnn_fft_c_translated(instance, w2c_p0, w2c_p1);
}

static void w2c_rnn_pitch_xcorr(Z_rnnoise_instance_t* instance, u32 w2c_p0, u32 w2c_p1, u32 w2c_p2, u32 w2c_p3,
                                u32 w2c_p4) {
  const int kernels = instance->Z_a_instance->kernels;
  if (kernels != velmorRnnTranslated
      && velmorRnnPitchXcorr(instance->w2c_c.data, instance->w2c_c.size, w2c_p0, w2c_p1, w2c_p2, (int32_t) w2c_p3,
                             (int32_t) w2c_p4, kernels))
    return;
  w2c_rnn_pitch_xcorr_translated(instance, w2c_p0, w2c_p1, w2c_p2, w2c_p3, w2c_p4);
}

static void w2c_rnn_compute_activation_c(Z_rnnoise_instance_t* instance, u32 w2c_p0, u32 w2c_p1, u32 w2c_p2,
                                         u32 w2c_p3) {
  const int kernels = instance->Z_a_instance->kernels;
  if (kernels != velmorRnnTranslated
      && velmorRnnActivation(instance->w2c_c.data, instance->w2c_c.size, w2c_p0, w2c_p1, (int32_t) w2c_p2,
                             (int32_t) w2c_p3, kernels))
    return;
  w2c_rnn_compute_activation_c_translated(instance, w2c_p0, w2c_p1, w2c_p2, w2c_p3);
}
]=])
string(REPLACE "VELMOR_RNN_FFT_STATE" "${fftState}u" source "${source}")
set(patched "${dir}/rnnoise_wasm_native.c")
set(current "")
if(EXISTS "${patched}")
    file(READ "${patched}" current)
endif()
if(NOT current STREQUAL source)
    file(WRITE "${patched}" "${source}")
endif()
unset(source)
unset(current)

set(VELMOR_RNNOISE_GLUE "${CMAKE_CURRENT_LIST_DIR}/../third_party/rnnoise")
add_library(velmor_rnnoise STATIC "${patched}" "${VELMOR_WASM_RT_IMPL}" "${VELMOR_RNNOISE_GLUE}/velmor_rnnoise_native.cpp")
# Guard-page memory without process-wide signal handlers (a host owns its signals), and traps routed to
# our own per-thread handler instead of the runtime's single global jump buffer.
target_compile_definitions(velmor_rnnoise
    PUBLIC WASM_RT_SKIP_SIGNAL_RECOVERY=1
    PRIVATE WASM_RT_TRAP_HANDLER=velmorWasmTrap)
set_source_files_properties("${patched}" "${VELMOR_WASM_RT_IMPL}" PROPERTIES
    COMPILE_OPTIONS "-O2;-w;-include;${VELMOR_RNNOISE_GLUE}/velmor_wasm_trap.h")
target_include_directories(velmor_rnnoise PUBLIC "${dir}" "${VELMOR_WASM_RT_DIR}" "${VELMOR_RNNOISE_GLUE}")
# WebAssembly rounds every multiply and add on its own, and the kernel must match it: no fused
# multiply-adds where the target has them.
if(CMAKE_C_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(velmor_rnnoise PRIVATE -ffp-contract=off)
endif()
set_target_properties(velmor_rnnoise PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    POSITION_INDEPENDENT_CODE ON)

set(VELMOR_RNNOISE_LICENSE "${dir}/package/package/LICENSE")
