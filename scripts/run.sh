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
  for pid in $SERVER_PID $SIM_PID; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The simulator answers on a new pseudo-terminal, reachable under a stable name.
./build/tools/zav-sim/zav-sim --link "$LINK" --flash "$DEMO/flash.bin" \
  >"$DEMO/zav-sim.out" 2>"$DEMO/zav-sim.log" &
SIM_PID=$!
tries=0
until [ -s "$DEMO/zav-sim.out" ]; do
  tries=$((tries + 1))
  if [ $tries -gt 100 ] || ! kill -0 "$SIM_PID" 2>/dev/null; then
    echo "zav-sim did not start:" >&2
    cat "$DEMO/zav-sim.log" >&2
    exit 1
  fi
  sleep 0.1
done
echo "Simulated ZAV display on $(head -n 1 "$DEMO/zav-sim.out") ($LINK)"

if [ $NET -eq 1 ]; then
  ./build/tools/commserver/zudured-commserver --serial "$LINK" --listen 127.0.0.1:9099 \
    2>"$DEMO/commserver.log" &
  SERVER_PID=$!
  tries=0
  until grep -q "serving" "$DEMO/commserver.log" 2>/dev/null; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$SERVER_PID" 2>/dev/null; then
      echo "zudured-commserver did not start:" >&2
      cat "$DEMO/commserver.log" >&2
      exit 1
    fi
    sleep 0.1
  done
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
