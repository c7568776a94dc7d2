#!/bin/sh
# Renders docs/main-window.png: the main window as the demo (run.sh) opens
# it, after "ZAV display" > "Read All" against the simulated display, with
# the Params and Status views on; and docs/progress.png: the window with Read All's progress
# dialog, the simulated display paced at 1200 baud. Both under a virtual X
# server (xvfb-run). Run after a build.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
. ./scripts/lib/processes.sh
. ./scripts/lib/demo-settings.sh
cmake --build build --target zav-sim zudured-screenshot >/dev/null

WORK=$(mktemp -d)
SIM_PID=""
cleanup() {
  stop_processes $SIM_PID
  rm -rf "$WORK"
}
trap cleanup EXIT

start_zav_sim "$WORK" --temp 23.5 --rh 61

# The demo's settings, its port named as the demo names it.
write_demo_settings "$WORK/zudured.cli" 0 "$WORK/zav-pty" "$WORK/RurarAde.log"
# The tool's own folder goes below this temporary home, not the user's.
HOME="$WORK" xvfb-run -a ./build/tools/screenshot/zudured-screenshot \
  --settings "$WORK/zudured.cli" --action MReadAll --params --status \
  --out "$ROOT/docs/main-window.png"
echo "Wrote docs/main-window.png"

stop_processes $SIM_PID
start_zav_sim "$WORK" --temp 23.5 --rh 61 --baud 1200
write_demo_settings "$WORK/zudured.cli" 0 "$WORK/zav-pty" "$WORK/RurarAde.log"
sed -i 's/^Baud=57600$/Baud=1200/' "$WORK/zudured.cli"
HOME="$WORK" xvfb-run -a ./build/tools/screenshot/zudured-screenshot \
  --settings "$WORK/zudured.cli" --action MReadAll --status \
  --progress-out "$ROOT/docs/progress.png" --progress-label "Step 3 of 5: display program page, 1 of 2" \
  --out "$WORK/after.png"
echo "Wrote docs/progress.png"
