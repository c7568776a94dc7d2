#!/bin/sh
# Builds the Debian packages (zudured, zudured-cli, zudured-commserver,
# zudured-sim) into BUILD_DIR/packages/:
#   ./scripts/package.sh [BUILD_DIR]     (build/ by default)
# The build folder is configured for the installed paths below /usr; the
# programs built for the tests there are the ones packaged, so CI builds
# them once. Their version is the build's (git describe).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
./scripts/install-deps.sh
./scripts/install-deps.sh --package
./scripts/build.sh "$BUILD_DIR" -DCMAKE_INSTALL_PREFIX=/usr
rm -rf "$BUILD_DIR/packages"
(cd "$BUILD_DIR" && cpack -G DEB -B "$PWD/packages" >/dev/null)
# CPack leaves its staging trees beside the packages.
rm -rf "$BUILD_DIR/packages/_CPack_Packages"
ls -1 "$BUILD_DIR"/packages/*.deb
