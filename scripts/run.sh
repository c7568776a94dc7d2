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

NET=0
if [ "${1:-}" = "--net" ]; then
  NET=1
  shift
fi

./scripts/install-deps.sh
./scripts/build.sh build

DEMO="$ROOT/build/demo"
mkdir -p "$DEMO"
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
echo "Simulated ZAV display on $(head -n 1 "$DEMO/zav-sim.out") ($LINK)"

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
cat >"$SETTINGS" <<SETTINGS_END
[Comm]
Type=$LINK_TYPE
COMPort=$LINK
TCPHost=127.0.0.1
TCPPort=9099
Address=1
Baud=57600
CustomBaud=57600
TimeOut=100
Retrying=3

[Config]
Caption=Zudured demo
SETTINGS_END

./build/src/zudured -c "$SETTINGS" "$@"
