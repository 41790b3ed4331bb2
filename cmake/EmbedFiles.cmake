# Writes a C++ source that holds files as byte arrays, run at build time:
#   cmake -DOUTPUT=<file.cpp> -DNAMESPACE=<ns> -DFILES="<symbol>=<path>;..." -P EmbedFiles.cmake
# Each symbol becomes `const char <symbol>[]` and `const int <symbol>Size` inside the namespace.
cmake_minimum_required(VERSION 3.22)

set(text "// Generated at build time from the files named below. Do not edit.\n\nnamespace ${NAMESPACE}\n{\n")
foreach(entry IN LISTS FILES)
    string(FIND "${entry}" "=" split)
    string(SUBSTRING "${entry}" 0 ${split} symbol)
    math(EXPR start "${split} + 1")
    string(SUBSTRING "${entry}" ${start} -1 path)

    file(SIZE "${path}" size)
    if(size EQUAL 0)
        message(FATAL_ERROR "${path} is empty")
    endif()
    file(READ "${path}" hex HEX)
    # Sixteen bytes a line.
    string(REGEX REPLACE "(................................)" "\\1\n    " hex "${hex}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")

    string(APPEND text "// ${path}\nextern const char ${symbol}[];\nconst char ${symbol}[] = {\n    ${bytes}\n};\n")
    string(APPEND text "extern const int ${symbol}Size;\nconst int ${symbol}Size = ${size};\n\n")
endforeach()
string(APPEND text "} // namespace ${NAMESPACE}\n")

file(WRITE "${OUTPUT}.tmp" "${text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
