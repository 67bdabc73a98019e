# Turns a resource file of platform/ui (one record a line, fields separated by
# "|", "\|" for a bar inside a field, "#" lines are comments) into a C++ table
# of rows of up to eight text fields.
# Run as: cmake -DINPUT=file -DOUTPUT=file -DTABLE=name -P ResourceTable.cmake
cmake_policy(SET CMP0007 NEW)
file(READ "${INPUT}" content)
# Characters that CMake lists treat specially are carried through as markers.
string(REPLACE ";" "@SEMICOLON@" content "${content}")
string(REPLACE "[" "@OPEN@" content "${content}")
string(REPLACE "]" "@CLOSE@" content "${content}")
string(REPLACE "\\|" "@BAR@" content "${content}")
string(REPLACE "\\" "\\\\" content "${content}")
string(REPLACE "\"" "\\\"" content "${content}")
string(REPLACE "\r" "" content "${content}")
string(REPLACE "\n" ";" lines "${content}")
set(rows "")
set(count 0)
foreach(line IN LISTS lines)
    string(STRIP "${line}" stripped)
    if(stripped STREQUAL "" OR stripped MATCHES "^#")
        continue()
    endif()
    string(REPLACE "|" ";" fields "${stripped}")
    list(LENGTH fields field_count)
    if(field_count GREATER 8)
        message(FATAL_ERROR "${INPUT}: more than eight fields in: ${stripped}")
    endif()
    set(row "    {{")
    foreach(field IN LISTS fields)
        string(REPLACE "@BAR@" "|" field "${field}")
        string(REPLACE "@OPEN@" "[" field "${field}")
        string(REPLACE "@CLOSE@" "]" field "${field}")
        string(APPEND row "\"${field}\", ")
    endforeach()
    string(APPEND row "}},\n")
    string(APPEND rows "${row}")
    math(EXPR count "${count} + 1")
endforeach()
string(REPLACE "@SEMICOLON@" ";" rows "${rows}")
file(WRITE "${OUTPUT}.new"
     "// Generated from ${INPUT} by cmake/ResourceTable.cmake; do not edit.\n"
     "#include \"platform/ui/resources.h\"\n\n"
     "namespace zolvin::platform {\n\n"
     "const ResourceRow ${TABLE}[] = {\n${rows}};\n"
     "const int ${TABLE}Count = ${count};\n\n"
     "} // namespace zolvin::platform\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
