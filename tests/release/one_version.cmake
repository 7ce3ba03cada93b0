# Reads the version from every place that shows it and fails, naming each place that shows
# another one than VERSION.
set(wrong "")
macro(check place shown)
  if(NOT "${shown}" STREQUAL "${VERSION}")
    string(APPEND wrong "\n  ${place} says \"${shown}\"")
  endif()
endmacro()

execute_process(COMMAND ${VORLAK} OUTPUT_VARIABLE banner ERROR_QUIET)
string(REGEX MATCH "^vorlak ([^ ]*) - " found "${banner}")
check("the banner of vorlak" "${CMAKE_MATCH_1}")

execute_process(COMMAND ${UNVORLAK} --version OUTPUT_VARIABLE text RESULT_VARIABLE status)
string(REGEX MATCH "^unvorlak ([^ ]*) - " found "${text}")
check("unvorlak --version (status ${status})" "${CMAKE_MATCH_1}")

foreach(page vorlak.1 unvorlak.1)
  file(STRINGS ${MAN_DIR}/${page} header REGEX "^\\.TH " LIMIT_COUNT 1)
  string(REGEX MATCH "\"vorlak ([^\"]*)\"" found "${header}")
  check("the header of ${page}" "${CMAKE_MATCH_1}")
endforeach()

file(STRINGS ${CHANGELOG} entry LIMIT_COUNT 1)
string(REGEX MATCH "^vorlak \\(([^)]*)\\)" found "${entry}")
check("the last entry of debian/changelog" "${CMAKE_MATCH_1}")

if(wrong)
  message(FATAL_ERROR "the project is at version ${VERSION}, but${wrong}")
endif()
