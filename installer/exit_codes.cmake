# What is made of the exit codes' list, installer/exit_codes.txt.
#
# Included (installer/CMakeLists.txt): quorvantis_exit_codes(NSH HEADER) writes the script's
# defines and the C++ header, and has CMake configure again when the list changes.
#
# As a script, for the table in the docs:
#   cmake -DDOCS=docs/installer.md -P installer/exit_codes.cmake             writes the table
#   cmake -DDOCS=docs/installer.md -DCHECK=ON -P installer/exit_codes.cmake  fails if it differs
# The table sits between the two marker lines below, which the docs file holds once each.

set(QUORVANTIS_EXIT_CODES_LIST ${CMAKE_CURRENT_LIST_DIR}/exit_codes.txt)
set(QUORVANTIS_EXIT_CODES_BEGIN "<!-- The exit codes, made from installer/exit_codes.txt: cmake -DDOCS=docs/installer.md -P installer/exit_codes.cmake -->")
set(QUORVANTIS_EXIT_CODES_END "<!-- The end of the exit codes -->")

# The list's lines as four lists: codes, names, the installer's meanings, the uninstaller's.
macro(_quorvantis_read_exit_codes)
    set(exit_codes)
    set(exit_names)
    set(exit_installer)
    set(exit_uninstaller)
    file(STRINGS ${QUORVANTIS_EXIT_CODES_LIST} _lines ENCODING UTF-8)
    foreach(_line IN LISTS _lines)
        if(_line MATCHES "^#" OR _line MATCHES "^[ \t]*$")
            continue()
        endif()
        if(NOT _line MATCHES "^([0-9]+) \\| ([A-Z][A-Z0-9_]*) \\| ([^|]+) \\| ([^|]+)$")
            message(FATAL_ERROR "${QUORVANTIS_EXIT_CODES_LIST}: not \"code | NAME | installer | "
                                "uninstaller\": ${_line}")
        endif()
        list(APPEND exit_codes ${CMAKE_MATCH_1})
        list(APPEND exit_names ${CMAKE_MATCH_2})
        list(APPEND exit_installer "${CMAKE_MATCH_3}")
        list(APPEND exit_uninstaller "${CMAKE_MATCH_4}")
    endforeach()
endmacro()

# PLUGIN_IN_USE as PluginInUse.
function(_quorvantis_camel_case name out)
    string(TOLOWER ${name} lower)
    string(REPLACE "_" ";" parts ${lower})
    set(camel)
    foreach(part IN LISTS parts)
        string(SUBSTRING ${part} 0 1 first)
        string(SUBSTRING ${part} 1 -1 rest)
        string(TOUPPER ${first} first)
        string(APPEND camel ${first}${rest})
    endforeach()
    set(${out} ${camel} PARENT_SCOPE)
endfunction()

# Writes `file` only where its text changes, so that nothing is built again for nothing.
function(_quorvantis_write_if_changed file text)
    if(EXISTS ${file})
        file(READ ${file} old)
        if(old STREQUAL text)
            return()
        endif()
    endif()
    file(WRITE ${file} "${text}")
endfunction()

function(quorvantis_exit_codes nsh header)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUORVANTIS_EXIT_CODES_LIST})
    _quorvantis_read_exit_codes()
    set(made "Made by installer/exit_codes.cmake from installer/exit_codes.txt: change that list.")
    set(defines "; ${made}\n")
    set(enum "// ${made}\n#pragma once\n\n// The exit codes of the installer and its uninstaller.\n"
             "enum class ExitCode : unsigned {\n")
    foreach(code name IN ZIP_LISTS exit_codes exit_names)
        _quorvantis_camel_case(${name} camel)
        string(APPEND defines "!define EXIT_${name} ${code}\n")
        string(APPEND enum "    ${camel} = ${code},\n")
    endforeach()
    string(APPEND enum "};\n")
    _quorvantis_write_if_changed(${nsh} "${defines}")
    _quorvantis_write_if_changed(${header} "${enum}")
endfunction()

# The table for the docs, as Markdown lines.
function(_quorvantis_exit_code_table out)
    _quorvantis_read_exit_codes()
    set(table "| code | from the installer | from the uninstaller |\n|---|---|---|\n")
    foreach(code installer uninstaller IN ZIP_LISTS exit_codes exit_installer exit_uninstaller)
        foreach(meaning installer uninstaller)
            if(${meaning} STREQUAL "-")
                set(${meaning} "—")
            endif()
        endforeach()
        string(APPEND table "| ${code} | ${installer} | ${uninstaller} |\n")
    endforeach()
    set(${out} "${table}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT DOCS)
        message(FATAL_ERROR "usage: cmake -DDOCS=docs/installer.md [-DCHECK=ON] -P ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    file(READ ${DOCS} docs)
    string(FIND "${docs}" "${QUORVANTIS_EXIT_CODES_BEGIN}\n" begin)
    string(FIND "${docs}" "${QUORVANTIS_EXIT_CODES_END}" end)
    if(begin LESS 0 OR end LESS begin)
        message(FATAL_ERROR "${DOCS} has no lines ${QUORVANTIS_EXIT_CODES_BEGIN} and "
                            "${QUORVANTIS_EXIT_CODES_END} around the exit codes' table")
    endif()
    string(LENGTH "${QUORVANTIS_EXIT_CODES_BEGIN}\n" marker)
    math(EXPR table_begin "${begin} + ${marker}")
    math(EXPR table_length "${end} - ${table_begin}")
    string(SUBSTRING "${docs}" ${table_begin} ${table_length} written)
    _quorvantis_exit_code_table(table)
    if(written STREQUAL table)
        return()
    endif()
    if(CHECK)
        message(FATAL_ERROR "The exit codes' table in ${DOCS} is not what installer/exit_codes.txt "
                            "says: run cmake -DDOCS=${DOCS} -P installer/exit_codes.cmake")
    endif()
    string(SUBSTRING "${docs}" 0 ${table_begin} head)
    string(SUBSTRING "${docs}" ${end} -1 tail)
    file(WRITE ${DOCS} "${head}${table}${tail}")
endif()
