# Sanitizer builds of the whole tree (framework included), for the test command's extra build folders:
#   address   AddressSanitizer with UndefinedBehaviorSanitizer and LeakSanitizer; with clang also the
#             state-blob and engine-store fuzzers
#   realtime  RealtimeSanitizer (clang 20 or later): calls that can block inside processBlock abort
#   thread    ThreadSanitizer: data races between the audio, message and host threads
# The heap counters of the tests replace malloc, which would hide allocations from the sanitizers'
# own allocators: sanitized test programs leave them out (VELMOR_SANITIZED).
set(VELMOR_SANITIZE "" CACHE STRING "Sanitizer build: empty, address, realtime or thread")
set_property(CACHE VELMOR_SANITIZE PROPERTY STRINGS "" address realtime thread)

if(VELMOR_SANITIZE STREQUAL "address")
    set(VELMOR_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer)
elseif(VELMOR_SANITIZE STREQUAL "realtime")
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 20)
        message(FATAL_ERROR "VELMOR_SANITIZE=realtime needs clang 20 or later")
    endif()
    set(VELMOR_SANITIZER_FLAGS -fsanitize=realtime -fno-omit-frame-pointer)
elseif(VELMOR_SANITIZE STREQUAL "thread")
    set(VELMOR_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT VELMOR_SANITIZE STREQUAL "")
    message(FATAL_ERROR "VELMOR_SANITIZE must be empty, address, realtime or thread")
endif()

if(VELMOR_SANITIZER_FLAGS)
    # Debug information for readable reports, optimised so the suite stays quick.
    add_compile_options(${VELMOR_SANITIZER_FLAGS} -g1)
    add_link_options(${VELMOR_SANITIZER_FLAGS})
    add_compile_definitions(VELMOR_SANITIZED=1)

    # JUCE opens libfftw3f for each FFT and closes it with the last one; FFTW's planner keeps its
    # tables in its own globals, which then vanish, and LeakSanitizer reports them (from an unknown
    # module) at exit. Linking the library keeps it loaded, and its tables reachable.
    if(VELMOR_SANITIZE STREQUAL "address")
        add_link_options("LINKER:--push-state,--no-as-needed,-lfftw3f,--pop-state")
    endif()
endif()
