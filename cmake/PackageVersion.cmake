# Read by cpack (CPACK_PROJECT_CONFIG_FILE): the packages get the version of
# the build they are made of, which can be newer than the configure run's,
# and the window's package needs the command line's of that same version.
include(${CPACK_ZUDURED_VERSION_FILE})
set(CPACK_PACKAGE_VERSION "${ZUDURED_VERSION_TEXT}")
set(CPACK_DEBIAN_PACKAGE_VERSION "${ZUDURED_VERSION_TEXT}")
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "zudured-cli (= ${ZUDURED_VERSION_TEXT})")
