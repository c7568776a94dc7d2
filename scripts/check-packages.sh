#!/bin/sh
# Checks the Debian packages that scripts/package.sh built, as an
# administrator would meet them: lists their contents, runs lintian (no
# error may be left), installs them with apt-get, runs the installed
# programs, checks the manual pages, the completion and the service, and
# removes them again (purge), failing when any of their files is left.
#   ./scripts/check-packages.sh [PACKAGE_DIR]      (build/packages by default)
# Needs root (apt-get) and changes the machine's installed packages for its
# run: meant for CI.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
DIR="${1:-build/packages}"
PACKAGES="zudured zudured-cli zudured-commserver zudured-sim"
WORK=$(mktemp -d)
SIM_PID=""
installed=0

cleanup() {
    [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null || true
    if [ $installed -eq 1 ]; then
        # shellcheck disable=SC2086
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -q $PACKAGES >/dev/null 2>&1 || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "check-packages: $*" >&2
    exit 1
}

debs=""
for package in $PACKAGES; do
    deb=$(ls "$DIR"/"${package}"_*.deb 2>/dev/null | head -n 1)
    [ -n "$deb" ] || fail "no package $package in $DIR"
    debs="$debs $ROOT/$deb"
done
version=$(dpkg-deb -f "$ROOT/$DIR"/zudured-cli_*.deb Version)

for deb in $debs; do
    echo "== $(basename "$deb")"
    dpkg-deb -f "$deb" Package Version Depends
    dpkg -c "$deb"
done

echo "== lintian"
# shellcheck disable=SC2086
lintian --fail-on error --no-tag-display-limit $debs || fail "lintian found errors"

echo "== install"
installed=1
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $debs >"$WORK/apt.log" 2>&1 \
    || { cat "$WORK/apt.log"; fail "apt-get install failed"; }
for package in $PACKAGES; do
    dpkg -L "$package" >>"$WORK/files"
done

echo "== installed programs"
for program in zudured zudured-cli zudured-commserver zav-sim; do
    said=$(QT_QPA_PLATFORM=offscreen "/usr/bin/$program" --version)
    [ "$said" = "$program $version" ] || fail "$program --version says \"$said\", the package is $version"
    echo "$said"
done
zudured-cli --help | grep -q "doctor" || fail "zudured-cli --help names no doctor"
zav-sim --link "$WORK/zav" >"$WORK/sim.out" 2>"$WORK/sim.log" &
SIM_PID=$!
tries=0
until [ -s "$WORK/sim.out" ]; do
    tries=$((tries + 1))
    [ $tries -le 100 ] || fail "zav-sim did not start: $(cat "$WORK/sim.log")"
    sleep 0.1
done
zudured-cli --port "$WORK/zav" probe --wait 5
zudured-cli --port "$WORK/zav" doctor
# zudured-draw, in the private folder, through zudured-cli.
zudured-cli --port "$WORK/zav" image read --pages 28-28 --out "$WORK/page.bin"
zudured-cli render --image "$WORK/page.bin" --page 28 --text ZAV --out "$WORK/zav.png" \
    || fail "zudured-cli render did not reach zudured-draw"
kill "$SIM_PID"
wait "$SIM_PID" 2>/dev/null || true
SIM_PID=""

echo "== manual pages"
for page in zudured zudured-cli zudured-commserver zav-sim; do
    warnings=$(man --warnings -E UTF-8 "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $page: $warnings"
done
echo "zudured(1) zudured-cli(1) zudured-commserver(8) zav-sim(1) without warnings"

echo "== completion"
completion=/usr/share/bash-completion/completions/zudured-cli
words=$(bash -c ". $completion; COMP_WORDS=(zudured-cli do); COMP_CWORD=1; _zudured_cli; echo \"\${COMPREPLY[*]}\"")
[ "$words" = "doctor" ] || fail "the completion of 'zudured-cli do' is \"$words\""
echo "zudured-cli do<Tab>: $words"

echo "== service"
unit=$(grep "zudured-commserver@.service$" "$WORK/files")
if command -v systemd-analyze >/dev/null; then
    # The instance's unit, as systemctl would start it.
    mkdir -p "$WORK/units"
    cp "$unit" "$WORK/units/"
    systemd-analyze verify "$WORK/units/zudured-commserver@ttyUSB0.service" || fail "systemd-analyze verify"
    systemd-analyze security --offline=true "$WORK/units/zudured-commserver@.service" | tail -n 1
else
    echo "systemd-analyze is not there: the unit is not checked"
fi

echo "== desktop files"
appstreamcli validate --no-net /usr/share/metainfo/org.zudured.Zudured.metainfo.xml

echo "== remove"
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q $PACKAGES >"$WORK/apt.log" 2>&1 \
    || { cat "$WORK/apt.log"; fail "apt-get purge failed"; }
installed=0
left=""
while IFS= read -r path; do
    case "$path" in
    /.|/usr|/usr/bin|/usr/lib|/usr/lib/*-linux-gnu|/usr/share|/usr/share/doc|/usr/share/man|/usr/share/man/man?|\
    /usr/share/applications|/usr/share/metainfo|/usr/share/icons|/usr/share/icons/hicolor|/usr/share/icons/hicolor/*|\
    /usr/share/bash-completion|/usr/share/bash-completion/completions|/lib|/lib/systemd|/lib/systemd/system|\
    /usr/lib/systemd|/usr/lib/systemd/system)
        continue ;;  # folders the system has anyway
    esac
    if [ -e "$path" ] || [ -L "$path" ]; then
        left="$left $path"
    fi
done <"$WORK/files"
[ -z "$left" ] || fail "left after purge:$left"
echo "removed: no file left"
