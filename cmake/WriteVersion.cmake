# Writes the version of this build, from `git describe` when the sources
# are a git checkout and FALLBACK (the project() version) otherwise (a
# tarball), into OUTPUT_DIR: zudured_version.h for the programs and
# version.cmake for packaging. Files whose contents stay the same are left
# untouched, so that nothing is rebuilt when the version did not change.
#
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DFALLBACK=1.0.0 -P WriteVersion.cmake
#
# A tag vX.Y.Z gives X.Y.Z, and X.Y.Z+N.gHASH N commits after it; with no
# such tag the fallback version with +gitN.gHASH (N commits in all), so
# that later builds compare as newer ones to dpkg.
set(version "${FALLBACK}")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND ${GIT_PROGRAM} -C "${SOURCE_DIR}" describe --tags --long --match "v[0-9]*"
                  OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE describedResult ERROR_QUIET)
  if(describedResult EQUAL 0 AND described MATCHES "^v(.+)-([0-9]+)-g([0-9a-f]+)$")
    if(CMAKE_MATCH_2 STREQUAL "0")
      set(version "${CMAKE_MATCH_1}")
    else()
      set(version "${CMAKE_MATCH_1}+${CMAKE_MATCH_2}.g${CMAKE_MATCH_3}")
    endif()
  else()
    execute_process(COMMAND ${GIT_PROGRAM} -C "${SOURCE_DIR}" describe --always --abbrev=7
                    OUTPUT_VARIABLE hash OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE hashResult ERROR_QUIET)
    execute_process(COMMAND ${GIT_PROGRAM} -C "${SOURCE_DIR}" rev-list --count HEAD
                    OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE countResult ERROR_QUIET)
    if(hashResult EQUAL 0 AND countResult EQUAL 0)
      set(version "${FALLBACK}+git${count}.g${hash}")
    endif()
  endif()
endif()

file(MAKE_DIRECTORY "${OUTPUT_DIR}")
set(header "// Written by cmake/WriteVersion.cmake at build time.\n#pragma once\n#define ZUDURED_VERSION \"${version}\"\n")
set(script "set(ZUDURED_VERSION_TEXT \"${version}\")\n")
foreach(pair "zudured_version.h|header" "version.cmake|script")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 var)
  set(old "")
  if(EXISTS "${OUTPUT_DIR}/${name}")
    file(READ "${OUTPUT_DIR}/${name}" old)
  endif()
  if(NOT old STREQUAL "${${var}}")
    file(WRITE "${OUTPUT_DIR}/${name}" "${${var}}")
  endif()
endforeach()
