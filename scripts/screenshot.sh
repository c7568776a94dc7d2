#!/bin/sh
# Renders docs/main-window.png: the main window after "ZAV display" >
# "Read All" against the simulated display, with the Params and Status
# views on, under a virtual X server (xvfb-run). Run after a build.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
. ./scripts/lib/processes.sh
cmake --build build --target zav-sim zudured-screenshot >/dev/null

WORK=$(mktemp -d)
SIM_PID=""
cleanup() {
  stop_processes $SIM_PID
  rm -rf "$WORK"
}
trap cleanup EXIT

start_zav_sim "$WORK" --temp 23.5 --rh 61

printf '[Comm]\nCOMPort=%s\n' "$WORK/zav-pty" >"$WORK/zudured.cli"
# The tool's own folder goes below this temporary home, not the user's.
HOME="$WORK" xvfb-run -a ./build/tools/screenshot/zudured-screenshot \
  --settings "$WORK/zudured.cli" --action MReadAll --params --status \
  --out "$ROOT/docs/main-window.png"
echo "Wrote docs/main-window.png"
