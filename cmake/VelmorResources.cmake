# What the deliverables carry besides code. The interface typefaces are Manrope Medium and Bold from
# Debian's fonts-manrope (SIL Open Font License 1.1): they are read from the installed package and
# compiled in at build time, and the licence (resources/fonts/OFL.txt) ships beside each deliverable.
set(VELMOR_MANROPE_DIR "/usr/share/fonts/truetype/manrope" CACHE PATH "Folder of the installed Manrope typefaces")
find_file(VELMOR_MANROPE_MEDIUM Manrope-Medium.ttf PATHS "${VELMOR_MANROPE_DIR}" NO_DEFAULT_PATH REQUIRED)
find_file(VELMOR_MANROPE_BOLD Manrope-Bold.ttf PATHS "${VELMOR_MANROPE_DIR}" NO_DEFAULT_PATH REQUIRED)

set(VELMOR_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EmbedFiles.cmake")
set(VELMOR_FONT_LICENCE "${CMAKE_CURRENT_LIST_DIR}/../resources/fonts/OFL.txt")

# Compiles the fonts into the target (namespace VelmorResources, resources/VelmorResources.h).
function(velmor_embed_resources target)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/VelmorResources.cpp")
    set(files "Manrope_Medium_ttf=${VELMOR_MANROPE_MEDIUM}" "Manrope_Bold_ttf=${VELMOR_MANROPE_BOLD}")
    add_custom_command(OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${output}" -DNAMESPACE=VelmorResources "-DFILES=${files}"
                -P "${VELMOR_EMBED_SCRIPT}"
        DEPENDS "${VELMOR_MANROPE_MEDIUM}" "${VELMOR_MANROPE_BOLD}" "${VELMOR_EMBED_SCRIPT}"
        COMMENT "Embedding the interface fonts"
        VERBATIM)
    target_sources(${target} PRIVATE "${output}")
endfunction()

# Puts the font licence beside a deliverable: into the VST3 bundle's Resources folder, next to the
# standalone program.
function(velmor_ship_font_licence target destination)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${destination}"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${VELMOR_FONT_LICENCE}" "${destination}/Manrope-OFL.txt"
        VERBATIM)
endfunction()
