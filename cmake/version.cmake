# Writes OUT, a header with the version `cardiolux --version` prints: VERSION, and in a git
# checkout the commit it was built from ("-dirty" with changes not committed), so that the text
# changes whenever the program does. The header is rewritten only when its text changes, so
# an unchanged build recompiles nothing.
set(text "${VERSION}")
find_program(GIT git)
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --always --dirty --abbrev=12
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0 AND commit)
    set(text "${VERSION} (git ${commit})")
  endif()
endif()
set(header "// Written by cmake/version.cmake at every build.\n#pragma once\n#define CARDIOLUX_VERSION \"${text}\"\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT "${old}" STREQUAL "${header}")
  file(WRITE "${OUT}" "${header}")
endif()
