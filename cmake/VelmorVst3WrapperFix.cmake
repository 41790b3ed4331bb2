# JUCE 7.0.5's VST3 wrapper takes a copy of each input bus's channel mapping on every process call
# (a std::vector, so one allocation and release on the audio thread per block); JUCE 7.0.6 takes a
# reference. The plug-in client is compiled against a copy of that one header with the line
# changed, written into the build tree at configure time: the installed JUCE stays untouched, and
# every other framework header still comes from it.
function(velmor_use_patched_vst3_wrapper target)
    set(original "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
    set(patchedRoot "${CMAKE_BINARY_DIR}/juce-patched")
    set(patched "${patchedRoot}/juce_audio_processors/format_types/juce_VST3Common.h")

    set(copyLine "const auto mapping = map[busIndex];")
    set(referenceLine "const auto& mapping = map[busIndex];")

    # Compared as bytes: file(READ) drops the header's CR line ends, which are put back below.
    file(READ "${original}" originalHex HEX)
    string(HEX "${copyLine}" copyHex)
    string(HEX "${referenceLine}" referenceHex)
    string(REGEX MATCHALL "${copyHex}" found "${originalHex}")
    list(LENGTH found count)

    if(NOT count EQUAL 1)
        if(count EQUAL 0 AND JUCE_VERSION VERSION_GREATER 7.0.5)
            message(STATUS "VST3 wrapper: JUCE ${JUCE_VERSION} needs no patch")
            return()
        endif()
        message(FATAL_ERROR "VST3 wrapper: expected the line to patch once in ${original}, found it ${count} times")
    endif()

    string(REPLACE "${copyHex}" "${referenceHex}" expectedHex "${originalHex}")

    file(READ "${original}" text)
    string(REPLACE "${copyLine}" "${referenceLine}" text "${text}")
    string(FIND "${originalHex}" "0d0a" crlf)
    if(NOT crlf EQUAL -1)
        string(REPLACE "\n" "\r\n" text "${text}")
    endif()

    # Rewritten only when it differs, so that configuring again rebuilds nothing.
    file(WRITE "${patched}.new" "${text}")
    file(READ "${patched}.new" writtenHex HEX)
    if(NOT writtenHex STREQUAL expectedHex)
        message(FATAL_ERROR "VST3 wrapper: the patched copy differs from ${original} in more than the one line")
    endif()
    file(COPY_FILE "${patched}.new" "${patched}" ONLY_IF_DIFFERENT)
    file(REMOVE "${patched}.new")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")

    # Searched before the installed modules: <juce_audio_processors/format_types/juce_VST3Common.h>
    # is this copy.
    target_include_directories(${target} BEFORE PRIVATE "${patchedRoot}")
    message(STATUS "VST3 wrapper: built against ${patched}")
endfunction()
