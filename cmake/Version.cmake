# The version of this build, in the header zudured_version.h (the macro
# ZUDURED_VERSION) of the interface library zudured_version. It is written
# at configure time and again at every build, so a new commit gives a new
# version without configuring again; only the few files that include the
# header are compiled again then.
set(ZUDURED_VERSION_DIR ${PROJECT_BINARY_DIR}/version)
set(ZUDURED_VERSION_ARGS
  -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
  -DOUTPUT_DIR=${ZUDURED_VERSION_DIR}
  -DFALLBACK=${PROJECT_VERSION}
  -P ${PROJECT_SOURCE_DIR}/cmake/WriteVersion.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} ${ZUDURED_VERSION_ARGS})
add_custom_target(zudured_version_files ALL
  COMMAND ${CMAKE_COMMAND} ${ZUDURED_VERSION_ARGS}
  BYPRODUCTS ${ZUDURED_VERSION_DIR}/zudured_version.h ${ZUDURED_VERSION_DIR}/version.cmake
  COMMENT "Version from git describe"
  VERBATIM)
add_library(zudured_version INTERFACE)
target_include_directories(zudured_version INTERFACE ${ZUDURED_VERSION_DIR})
add_dependencies(zudured_version zudured_version_files)
