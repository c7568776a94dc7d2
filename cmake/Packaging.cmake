# Debian packages by CPack, one per install component (cmake/InstallLayout.cmake),
# built by scripts/package.sh. Each component's description is its
# package's: the synopsis, then the text. Dependencies on system libraries come from
# dpkg-shlibdeps; only those between these packages are written here. The
# version is this build's (git describe), read when cpack runs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zudured)
set(CPACK_PACKAGE_VENDOR "Zudured developers")
set(CPACK_PACKAGE_CONTACT "Zudured developers <developers@zudured.example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${ZUDURED_PACKAGE_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The packages' own libraries, for dpkg-shlibdeps to read: the window's
# needs lie in the command line's package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/src)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageVersion.cmake)
set(CPACK_ZUDURED_VERSION_FILE ${ZUDURED_VERSION_DIR}/version.cmake)

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME zudured)
set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION electronics)
set(CPACK_COMPONENT_WINDOW_DESCRIPTION "ZAV display configuration and monitoring tool
The desktop tool for the ZAV display, a dot-matrix display that shows the
time, the date and the readings of its probes: reads and writes the
display's parameters, clock, measurements and flash pages over a serial
port or a comm server, edits its character set and display programs, logs
the measurements and draws them as trends.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME zudured-cli)
set(CPACK_COMPONENT_CLI_DESCRIPTION "ZAV display tool, command line and drawing
zudured-cli runs the ZAV display's device operations without a window, for
scripts and for many displays at once, and diagnoses why a display cannot
be reached (zudured-cli doctor). zudured-draw, run through it, draws the
measurement log as charts and texts in the display's glyphs.")

set(CPACK_DEBIAN_COMMSERVER_PACKAGE_NAME zudured-commserver)
set(CPACK_COMPONENT_COMMSERVER_DESCRIPTION "ZAV display comm server
zudured-commserver lends one serial line to a ZAV display over TCP to the
tool and the command line, one client at a time. A systemd service runs one
server per serial line.")

set(CPACK_DEBIAN_SIM_PACKAGE_NAME zudured-sim)
set(CPACK_COMPONENT_SIM_DESCRIPTION "simulated ZAV display
zav-sim plays a ZAV display on a pseudo-terminal (or a serial port), for
trying the tool, the command line and the comm server without a device.")

include(CPack)
