#!/bin/sh
# Renders docs/main-window.png: the main window after "ZAV display" >
# "Read All" against the simulated display, with the Params and Status
# views on, under a virtual X server (xvfb-run). Run after a build.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
cmake --build build --target zav-sim zudured-screenshot >/dev/null

WORK=$(mktemp -d)
SIM_PID=""
cleanup() {
  if [ -n "$SIM_PID" ]; then
    kill "$SIM_PID" 2>/dev/null || true
    wait "$SIM_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

./build/tools/zav-sim/zav-sim --link "$WORK/zav-pty" --temp 23.5 --rh 61 \
  >"$WORK/zav-sim.out" 2>"$WORK/zav-sim.log" &
SIM_PID=$!
tries=0
until [ -s "$WORK/zav-sim.out" ]; do
  tries=$((tries + 1))
  if [ $tries -gt 100 ] || ! kill -0 "$SIM_PID" 2>/dev/null; then
    echo "zav-sim did not start:" >&2
    cat "$WORK/zav-sim.log" >&2
    exit 1
  fi
  sleep 0.1
done

printf '[Comm]\nCOMPort=%s\n' "$WORK/zav-pty" >"$WORK/zudured.cli"
# The tool's own folder goes below this temporary home, not the user's.
HOME="$WORK" xvfb-run -a ./build/tools/screenshot/zudured-screenshot \
  --settings "$WORK/zudured.cli" --action MReadAll --params --status \
  --out "$ROOT/docs/main-window.png"
echo "Wrote docs/main-window.png"
