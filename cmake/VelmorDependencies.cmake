# Debian's JUCE links the system codecs, so we must link them ourselves.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELMOR_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg zlib libcurl)
# JUCE opens libfftw3f.so at run time; our own real transforms link it, with its thread-safe planner.
pkg_check_modules(VELMOR_FFTW REQUIRED IMPORTED_TARGET fftw3f)
find_library(VELMOR_FFTW_THREADS fftw3f_threads REQUIRED HINTS ${VELMOR_FFTW_LIBRARY_DIRS})

# Clang 19 and later check template bodies that are never instantiated, and reject one in JUCE
# 7.0.5's AudioPluginInstance (a constructor template passing an array to AudioProcessor). Parsing
# templates where they are instantiated, as older compilers in effect did, builds the framework as is.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 19)
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fdelayed-template-parsing>)
endif()
