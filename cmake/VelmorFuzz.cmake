# The store loaders under libFuzzer, built by clang as an external project and each run for a
# bounded time by ctest. Skipped with a note where clang or its fuzzer runtime is missing.
option(VELMOR_FUZZ "Build the store-loader fuzzers (needs clang) and run them in the tests" ON)
set(VELMOR_FUZZ_SECONDS 10 CACHE STRING "Seconds each fuzzer runs in the tests")

function(velmor_add_fuzzers)
    # Sanitizer builds run the state-blob fuzzer only; the store fuzzers run in the plain build.
    if(NOT VELMOR_FUZZ OR VELMOR_SANITIZE)
        return()
    endif()

    find_program(VELMOR_CLANGXX NAMES clang++ clang++-14)
    find_program(VELMOR_CLANG NAMES clang clang-14)
    if(VELMOR_CLANGXX)
        execute_process(COMMAND "${VELMOR_CLANGXX}" -print-runtime-dir
                        OUTPUT_VARIABLE runtimeDir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(NOT VELMOR_CLANGXX OR NOT VELMOR_CLANG OR NOT EXISTS "${runtimeDir}/libclang_rt.fuzzer-x86_64.a")
        message(STATUS "Store fuzzers skipped: clang with libFuzzer not found")
        return()
    endif()

    set(source "${CMAKE_CURRENT_SOURCE_DIR}/fuzz")
    set(binary "${CMAKE_BINARY_DIR}/fuzz")

    include(ExternalProject)
    ExternalProject_Add(VelmorFuzzers
        SOURCE_DIR "${source}"
        BINARY_DIR "${binary}"
        CMAKE_ARGS -DCMAKE_C_COMPILER=${VELMOR_CLANG} -DCMAKE_CXX_COMPILER=${VELMOR_CLANGXX}
                   -DCMAKE_BUILD_TYPE=Release
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON)

    foreach(loader PresetFile UserPresets FavoritePresets MacroNames InstrumentEqPresets InstrumentEqLastUsed)
        # New inputs go to the first folder, in the build tree; the seeds are only read.
        set(corpus "${binary}/corpus/${loader}")
        file(MAKE_DIRECTORY "${corpus}" "${binary}/artifacts")
        add_test(NAME fuzz_${loader}
                 COMMAND "${binary}/fuzz_${loader}" -max_total_time=${VELMOR_FUZZ_SECONDS} -timeout=10
                         -rss_limit_mb=2048 -dict=${source}/json.dict
                         -artifact_prefix=${binary}/artifacts/${loader}-
                         "${corpus}" "${source}/seeds/${loader}")
        set_tests_properties(fuzz_${loader} PROPERTIES LABELS fuzz TIMEOUT 300)
    endforeach()
endfunction()
