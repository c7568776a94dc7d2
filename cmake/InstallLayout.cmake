# Where the installed files go, by the GNU conventions: the programs in
# bin/; the core library, the plugins, the Trends library and zudured-draw
# (run by zudured-cli only) in a private folder lib/<multiarch>/zudured/;
# the operator's manual in share/zudured/help/.
#
# Installed files find their own libraries through run paths relative to
# themselves ($ORIGIN), so an installation works under any prefix, and
# they name no other folder.
include(GNUInstallDirs)

set(ZUDURED_PRIVATE_DIR ${CMAKE_INSTALL_LIBDIR}/zudured)
set(ZUDURED_HELP_DIR ${CMAKE_INSTALL_DATADIR}/zudured/help)
set(ZUDURED_SYSTEMD_UNIT_DIR lib/systemd/system CACHE STRING
    "Folder of the comm server's systemd unit, below the prefix or absolute")

# Nothing gets a run path unless given one below.
set(CMAKE_INSTALL_RPATH "")
set(CMAKE_INSTALL_RPATH_USE_LINK_PATH OFF)

file(RELATIVE_PATH ZUDURED_BIN_TO_PRIVATE
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${ZUDURED_PRIVATE_DIR})
file(RELATIVE_PATH ZUDURED_BIN_TO_HELP
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${ZUDURED_HELP_DIR})

# A program in bin/ of the Debian package COMPONENT (cmake/Packaging.cmake).
# PRIVATE_LIBS: it links libraries of the private folder.
function(zudured_install_program target component)
  cmake_parse_arguments(arg "PRIVATE_LIBS" "" "" ${ARGN})
  if(arg_PRIVATE_LIBS)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${ZUDURED_BIN_TO_PRIVATE}")
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
endfunction()

# A library, plugin or helper program of the private folder, which finds
# the others beside itself.
function(zudured_install_private target component)
  get_target_property(type ${target} TYPE)
  if(NOT target STREQUAL "zudured_core")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
  install(TARGETS ${target}
    RUNTIME DESTINATION ${ZUDURED_PRIVATE_DIR} COMPONENT ${component}
    LIBRARY DESTINATION ${ZUDURED_PRIVATE_DIR} COMPONENT ${component}
    NAMELINK_SKIP)
endfunction()

# The Debian packages, one per role, and the install component of each:
# the window; the command line with drawing (and the core and plugins both
# need); the comm server with its service; the simulated display.
set(ZUDURED_PACKAGES zudured zudured-cli zudured-commserver zudured-sim)
set(ZUDURED_PACKAGE_COMPONENTS window cli commserver sim)
