# The zip users download: exactly the plug-in under the name players look for, byte for byte the
# built DLL, bandview.exe as built, and a readme that Notepad shows right on any Windows (UTF-8
# with a byte order mark, CRLF line ends) naming those files and the two player options.
#   cmake -DZIP=... -DDLL=... -DPLUGIN_FILE=... -DBANDVIEW=... -DWORK=... -P dist_zip_test.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ZIP}
                OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cannot list ${ZIP}")
endif()
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" names "${listing}")
list(SORT names)
cmake_path(GET BANDVIEW FILENAME bandview)
set(expected ${bandview} readme.txt ${PLUGIN_FILE})
list(SORT expected)
if(NOT names STREQUAL expected)
    message(FATAL_ERROR "the zip holds '${names}', not '${expected}'")
endif()

file(REMOVE_RECURSE ${WORK})
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${WORK})
file(SHA256 ${DLL} built)
file(SHA256 ${WORK}/${PLUGIN_FILE} zipped)
if(NOT built STREQUAL zipped)
    message(FATAL_ERROR "${PLUGIN_FILE} in the zip is not the built ${DLL}")
endif()
file(SHA256 ${BANDVIEW} built)
file(SHA256 ${WORK}/${bandview} zipped)
if(NOT built STREQUAL zipped)
    message(FATAL_ERROR "${bandview} in the zip is not the built ${BANDVIEW}")
endif()

file(READ ${WORK}/readme.txt bom LIMIT 3 HEX)
if(NOT bom STREQUAL "efbbbf")
    message(FATAL_ERROR "readme.txt does not start with the UTF-8 byte order mark")
endif()
# Byte by byte: file(READ) as text gives no CR characters back.
file(READ ${WORK}/readme.txt hex HEX)
string(REGEX MATCHALL ".." bytes "${hex}")
list(JOIN bytes " " spaced)
string(REPLACE " 0d 0a" "" without_crlf " ${spaced}")
string(FIND "${without_crlf} " " 0a " bare_lf)
string(FIND "${spaced}" "0d 0a" crlf)
if(NOT bare_lf EQUAL -1 OR crlf EQUAL -1)
    message(FATAL_ERROR "readme.txt has a line end without CR")
endif()
file(READ ${WORK}/readme.txt text)
# The plug-in's file and bandview in each language's part; the player's options.
foreach(needed "${PLUGIN_FILE}" "Autoexecute visualization plug-in on play"
               "Disable builtin visualization when visualization plug-in active" "Установка"
               "запустите ${bandview}" "run ${bandview}" "${bandview} --diagnose")
    string(FIND "${text}" "${needed}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "readme.txt does not say \"${needed}\"")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
