#!/bin/sh
# Installs the build into a temporary prefix and checks the installation:
# the layout (programs in bin/, the libraries, plugins and zudured-draw in
# the private folder lib/.../zudured/, the manual, manual pages, completion,
# service, desktop entry, AppStream data and icons under share/), that every
# installed program and library finds its own libraries through run paths
# relative to itself and names no other folder, and that the installed
# programs run from there: --version, zudured-cli --help and a command
# through zudured-draw, the window started offscreen, and the window's
# Help and Trends opened with the installed libraries.
#   check-install.sh BUILD_DIR INSTALLED_WINDOW_PROGRAM
set -eu
build=$1
window_check=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
    echo "check-install: $*" >&2
    exit 1
}

# The installed programs are linked again with their install run paths
# first (the preinstall step, which make install and cpack run too; its
# /fast form skips the check of the whole build, which ctest runs after).
cmake --build "$build" --target preinstall/fast >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null
version=$(sed -n 's/^set(ZUDURED_VERSION_TEXT "\(.*\)")$/\1/p' "$build/version/version.cmake")
private=$(dirname "$(find "$prefix" -name libzudured_core.so)")
case "$private" in
"$prefix"/lib/zudured|"$prefix"/lib/*-linux-gnu/zudured) ;;
*) fail "the core library is in $private, not in lib/<multiarch>/zudured" ;;
esac

# The layout.
[ "$(ls "$prefix/bin" | tr '\n' ' ')" = "zav-sim zudured zudured-cli zudured-commserver " ] \
    || fail "bin/ holds $(ls "$prefix/bin" | tr '\n' ' ')"
for file in libzudured_core.so libzudured_commlink.so libzudured_portlist.so libzudured_qtserial.so \
            libzudured_trends.so zudured-draw; do
    [ -f "$private/$file" ] || fail "$file is not in $private"
done
for file in share/zudured/help/help_ser.html share/applications/zudured.desktop \
            share/metainfo/org.zudured.Zudured.metainfo.xml share/icons/hicolor/64x64/apps/zudured.png \
            share/icons/hicolor/scalable/apps/zudured.svg share/bash-completion/completions/zudured-cli \
            share/man/man1/zudured.1.gz share/man/man1/zudured-cli.1.gz share/man/man8/zudured-commserver.8.gz \
            share/man/man1/zav-sim.1.gz lib/systemd/system/zudured-commserver@.service; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for page in "$prefix"/share/man/man?/*; do
    warnings=$(man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: $warnings"
done

# Run paths: only $ORIGIN-relative ones that lead into the private folder.
for file in "$prefix"/bin/* "$private"/*; do
    readelf -d "$file" | grep -q '(RPATH)' && fail "$file has an RPATH (a RUNPATH is wanted)"
    paths=$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
    for path in $(echo "$paths" | tr ':' ' '); do
        case "$path" in
        '$ORIGIN'*) ;;
        *) fail "$file has the run path $path, not relative to itself" ;;
        esac
        resolved=$(cd "$(dirname "$file")" && cd "$(echo "$path" | sed 's|^\$ORIGIN/*||;s|^$|.|')" && pwd -P)
        [ "$resolved" = "$(cd "$private" && pwd -P)" ] || fail "$file's run path $path leads to $resolved"
    done
    # Every library of ours comes from the installation.
    for library in $(ldd "$file" | sed -n 's/.*libzudured.* => \(.*\) (0x.*/\1/p'); do
        [ "$(dirname "$(realpath "$library")")" = "$(realpath "$private")" ] \
            || fail "$file loads $library, not the installed one"
    done
done

# The installed programs run.
for program in zudured zudured-cli zudured-commserver zav-sim; do
    said=$(QT_QPA_PLATFORM=offscreen "$prefix/bin/$program" --version)
    [ "$said" = "$program $version" ] || fail "$program --version says \"$said\", not \"$program $version\""
done
"$prefix/bin/zudured-cli" --help | grep -q '^Usage: zudured-cli' || fail "zudured-cli --help"
# zudured-draw itself answers a plot without arguments: a usage error (2),
# not the missing program's file error (5).
code=0
"$prefix/bin/zudured-cli" plot 2>"$prefix/plot.err" || code=$?
[ $code -eq 2 ] || fail "zudured-cli plot did not reach zudured-draw: $(cat "$prefix/plot.err")"
home=$(mktemp -d -p "$prefix")
HOME="$home" QT_QPA_PLATFORM=offscreen ZUDURED_STARTUP_PROBE=1 timeout 20 "$prefix/bin/zudured" \
    -c "$home/zudured.cli" >"$home/out" 2>&1 &
window=$!
tries=0
until grep -q startup-probe "$home/out"; do
    tries=$((tries + 1))
    [ $tries -le 200 ] || fail "the installed window did not start: $(cat "$home/out")"
    kill -0 $window 2>/dev/null || fail "the installed window ended: $(cat "$home/out")"
    sleep 0.1
done
# The probe ends the program once its start-up is done.
wait $window || fail "the installed window ended with $?: $(cat "$home/out")"

cp "$window_check" "$prefix/bin/"
HOME="$home" QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH="$private" \
    "$prefix/bin/$(basename "$window_check")" "$private" >"$home/window" 2>&1 || fail "$(cat "$home/window")"
grep -qx "help: $prefix/share/zudured/help/help_ser.html" "$home/window" || fail "help: $(cat "$home/window")"
echo "installed into $prefix: layout, run paths, programs, Help and Trends checked"
