# shellcheck shell=sh
# Background programs of the scripts; sourced (from the project's root).

# wait_for_start NAME PID LOG COMMAND...: waits up to 10 s for COMMAND to
# succeed while process PID runs; else shows LOG and exits.
wait_for_start() {
  name=$1 pid=$2 log=$3
  shift 3
  tries=0
  until "$@"; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$pid" 2>/dev/null; then
      echo "$name did not start:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.1
  done
}

# start_zav_sim DIR ARGS...: starts the simulator with its pseudo-terminal
# reachable as DIR/zav-pty and its output in DIR/zav-sim.out and .log;
# returns once it answers, with its process in SIM_PID.
start_zav_sim() {
  dir=$1
  shift
  # A previous run's output would pass for this run's start.
  rm -f "$dir/zav-sim.out" "$dir/zav-pty"
  ./build/tools/zav-sim/zav-sim --link "$dir/zav-pty" "$@" >"$dir/zav-sim.out" 2>"$dir/zav-sim.log" &
  SIM_PID=$!
  wait_for_start zav-sim "$SIM_PID" "$dir/zav-sim.log" test -s "$dir/zav-sim.out"
}

# stop_processes PID...: ends them and waits for them.
stop_processes() {
  for pid in "$@"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
