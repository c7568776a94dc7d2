#!/bin/sh
# Installs what is missing, builds, and starts the tool on a simulated ZAV
# display, so that every menu works without a device:
#   ./scripts/run.sh         the tool on the simulator's pseudo-terminal (serial link)
#   ./scripts/run.sh --net   the same through zudured-commserver on 127.0.0.1:9099
# Further arguments go to the tool. Closing the tool stops the simulator.
# The demo's files (settings, the simulated flash, logs) live in build/demo/.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
. ./scripts/lib/processes.sh
. ./scripts/lib/demo-settings.sh

NET=0
if [ "${1:-}" = "--net" ]; then
  NET=1
  shift
fi

DEMO="$ROOT/build/demo"
mkdir -p "$DEMO"

# Quiet unless something fails; only the programs the demo runs are built.
quietly() {
  log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
}
echo "Preparing the demo (log: $DEMO/build.log)..."
# Without root the installer may ask for a password: let it be seen.
if [ "$(id -u)" -eq 0 ]; then
  quietly "$DEMO/install.log" ./scripts/install-deps.sh
else
  ./scripts/install-deps.sh
fi
quietly "$DEMO/build.log" cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
quietly "$DEMO/build.log" cmake --build build --parallel "$(nproc)" --target zudured zav-sim zudured-commserver
LINK="$DEMO/zav-pty"
SIM_PID=""
SERVER_PID=""

cleanup() {
  stop_processes $SERVER_PID $SIM_PID
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The simulator answers on a new pseudo-terminal, reachable under a stable name.
start_zav_sim "$DEMO" --flash "$DEMO/flash.bin"

if [ $NET -eq 1 ]; then
  ./build/tools/commserver/zudured-commserver --serial "$LINK" --listen 127.0.0.1:9099 \
    2>"$DEMO/commserver.log" &
  SERVER_PID=$!
  wait_for_start zudured-commserver "$SERVER_PID" "$DEMO/commserver.log" grep -qs "serving" "$DEMO/commserver.log"
  echo "Comm server on 127.0.0.1:9099 (log: $DEMO/commserver.log)"
  SETTINGS="$DEMO/zudured-demo-net.cli"
  LINK_TYPE=1
else
  SETTINGS="$DEMO/zudured-demo.cli"
  LINK_TYPE=0
fi

# A fresh demo settings file every run: the demo always starts the same way.
write_demo_settings "$SETTINGS" "$LINK_TYPE" "$LINK" "$DEMO/RurarAde.log"

# Last, so that it stays in view while the tool runs.
echo "Simulated ZAV display on $(head -n 1 "$DEMO/zav-sim.out") ($LINK)"

./build/src/zudured -c "$SETTINGS" "$@"
