#!/bin/sh
# Fuzzes every reader of outside input with libFuzzer (clang, installed when
# missing), each for a bounded time, and prints executions per second and
# findings per target:
#   ./scripts/fuzz.sh                 60 s per target, all targets
#   ./scripts/fuzz.sh 300 inifile     300 s, one target
# Builds into build-fuzz/. The corpus grows in build-fuzz/corpus/<target>/
# from run to run, starting from fuzz/seeds/<target>/. Every input that
# crashes or hangs a target is copied to tests/fuzz-regressions/<target>/,
# which tst_fuzzregressions replays: fix the fault and commit the input.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
SECONDS_EACH="${1:-60}"
[ $# -gt 0 ] && shift
case "$SECONDS_EACH" in
  ''|*[!0-9]*) echo "usage: $0 [seconds per target] [target...]" >&2; exit 2 ;;
esac

./scripts/install-deps.sh
./scripts/install-deps.sh --fuzz

BUILD=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZUDURED_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
ALL=$(sed -n 's/^set(ZUDURED_FUZZ_TARGETS \(.*\))$/\1/p' fuzz/CMakeLists.txt)
TARGETS="${*:-$ALL}"
for t in $TARGETS; do
  case " $ALL " in
    *" $t "*) ;;
    *) echo "no fuzz target $t (targets: $ALL)" >&2; exit 2 ;;
  esac
done
# shellcheck disable=SC2086
cmake --build "$BUILD" --parallel "$(nproc)" --target $(for t in $TARGETS; do printf 'fuzz_%s ' "$t"; done)

SUMMARY="$BUILD/fuzz-summary.txt"
: >"$SUMMARY"
failed=0
for t in $TARGETS; do
  corpus="$BUILD/corpus/$t"
  findings="$BUILD/findings/$t"
  mkdir -p "$corpus" "$findings"
  log="$BUILD/fuzz-$t.log"
  echo "fuzzing $t for ${SECONDS_EACH} s"
  # A crash ends the run early; the rest of the time is not spent.
  set +e
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$BUILD/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "fuzz/seeds/$t" >"$log" 2>&1
  rc=$?
  set -e
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  count=0
  for f in "$findings"/*; do
    [ -f "$f" ] || continue
    count=$((count + 1))
    mkdir -p "tests/fuzz-regressions/$t"
    cp "$f" "tests/fuzz-regressions/$t/$(basename "$f")"
  done
  rm -f "$findings"/*
  line=$(printf '%-16s executions=%s exec/s=%s findings=%s exit=%s' "$t" "${execs:-0}" "${rate:-0}" "$count" "$rc")
  echo "$line" | tee -a "$SUMMARY"
  if [ "$count" -gt 0 ] || [ "$rc" -ne 0 ]; then
    failed=1
    echo "  see $ROOT/$log; inputs copied to tests/fuzz-regressions/$t/"
  fi
done
echo
cat "$SUMMARY"
exit $failed
