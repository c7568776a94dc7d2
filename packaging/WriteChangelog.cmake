# Writes OUTPUT, the Debian changelog of a package built from these sources
# (one entry for this build's version, dated by the last commit), compressed
# as Debian wants it (gzip -9n). VERSION_FILE is the build's version.cmake.
#
#   cmake -DVERSION_FILE=... -DSOURCE_DIR=... -DOUTPUT=.../changelog.gz -P WriteChangelog.cmake
include(${VERSION_FILE})
set(date "Thu, 01 Jan 2026 00:00:00 +0000")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND ${GIT_PROGRAM} -C "${SOURCE_DIR}" log -1 --format=%aD
                  OUTPUT_VARIABLE commitDate OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE dateResult ERROR_QUIET)
  if(dateResult EQUAL 0 AND NOT commitDate STREQUAL "")
    set(date "${commitDate}")
  endif()
endif()
get_filename_component(folder "${OUTPUT}" DIRECTORY)
set(text "${folder}/changelog")
file(WRITE "${text}"
  "zudured (${ZUDURED_VERSION_TEXT}) unstable; urgency=medium\n\n"
  "  * Built from the sources of version ${ZUDURED_VERSION_TEXT}; the project's\n"
  "    README tells what changed.\n\n"
  " -- Zudured developers <developers@zudured.example.org>  ${date}\n")
execute_process(COMMAND gzip -9nf "${text}" RESULT_VARIABLE gzipResult)
if(NOT gzipResult EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${text}")
endif()
