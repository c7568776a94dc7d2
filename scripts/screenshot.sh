#!/bin/sh
# Renders docs/main-window.png: the main window after "ZAV display" >
# "Read All" against the simulated display, with the Params and Status
# views on; and docs/progress.png: the window with Read All's progress
# dialog, the simulated display paced at 1200 baud. Both under a virtual X
# server (xvfb-run). Run after a build.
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

# The pseudo-terminal by its own name (/dev/pts/N), short as a real port's.
printf '[Comm]\nCOMPort=%s\n' "$(readlink -f "$WORK/zav-pty")" >"$WORK/zudured.cli"
# The tool's own folder goes below this temporary home, not the user's.
HOME="$WORK" xvfb-run -a ./build/tools/screenshot/zudured-screenshot \
  --settings "$WORK/zudured.cli" --action MReadAll --params --status \
  --out "$ROOT/docs/main-window.png"
echo "Wrote docs/main-window.png"

stop_processes $SIM_PID
start_zav_sim "$WORK" --temp 23.5 --rh 61 --baud 1200
printf '[Comm]\nCOMPort=%s\nBaud=1200\n' "$(readlink -f "$WORK/zav-pty")" >"$WORK/zudured.cli"
HOME="$WORK" xvfb-run -a ./build/tools/screenshot/zudured-screenshot \
  --settings "$WORK/zudured.cli" --action MReadAll --status \
  --progress-out "$ROOT/docs/progress.png" --progress-label "Step 3 of 5: display program page, 1 of 2" \
  --out "$WORK/after.png"
echo "Wrote docs/progress.png"
