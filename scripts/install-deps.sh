#!/bin/sh
# Installs what building, testing and running the tool needs on Debian 12.
# Only missing packages are installed; a machine that has them all is left alone.
#   --fuzz     also clang and its libFuzzer runtime, for scripts/fuzz.sh
#   --package  also what builds and checks the Debian packages
#              (scripts/package.sh, scripts/check-packages.sh)
set -eu

# scdoc turns the manual pages into roff; man-db checks them.
PACKAGES="cmake g++ make pkg-config ccache python3
qt6-base-dev qt6-serialport-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libgl-dev
libmosquitto-dev mosquitto mosquitto-clients openssl
xvfb xauth fonts-dejavu-core scdoc man-db"
case "${1:-}" in
--fuzz) PACKAGES="$PACKAGES clang libclang-rt-14-dev" ;;
--package) PACKAGES="$PACKAGES dpkg-dev fakeroot file lintian appstream systemd" ;;
esac

missing=""
for pkg in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing="$missing $pkg"
done
[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing:$missing"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
