# Debian's JUCE links the system codecs, so we must link them ourselves.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELMOR_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg zlib libcurl)
# JUCE opens libfftw3f.so at run time; the check makes a missing package fail at configure time.
pkg_check_modules(VELMOR_FFTW REQUIRED fftw3f)
