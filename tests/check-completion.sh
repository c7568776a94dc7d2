#!/bin/bash
# The bash completion of zudured-cli: each case is the words typed so far
# (the last one being completed) and the completions wanted.
#   check-completion.sh COMPLETION_FILE
set -eu
# shellcheck disable=SC1090
. "$1"
failed=0
expect() {
    local wanted=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    _zudured_cli
    local got="${COMPREPLY[*]}"
    if [ "$got" != "$wanted" ]; then
        echo "FAIL: [$*] completes to [$got], wanted [$wanted]"
        failed=1
    fi
}
expect "probe params page plot" zudured-cli p
expect "doctor" zudured-cli --port /dev/ttyUSB0 do
expect "get set load save" zudured-cli params ""
expect "SpeedBright= SpeedScroll=" zudured-cli --port /dev/ttyUSB0 params set Speed
expect "MaxBright=" zudured-cli params set SpeedBright=20 Max
expect "get sync" zudured-cli clock ""
expect "read write" zudured-cli page ""
expect "ascii strings" zudured-cli page write ""
expect "read write compare" zudured-cli image ""
expect "--watch" zudured-cli measure --wa
expect "--base --baud" zudured-cli image write --ba
expect "9600" zudured-cli --baud 96
expect "--server --server-wait" zudured-cli --serv
# Serial ports after --port: the system's, stable names first.
ports=$(for p in /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*; do [ -e "$p" ] && echo "$p"; done | tr '\n' ' ')
expect "${ports% }" zudured-cli --port ""
# Files after --out and -c.
dir=$(mktemp -d)
touch "$dir/flash.bin"
expect "$dir/flash.bin" zudured-cli image read --out "$dir/fl"
expect "$dir/flash.bin" zudured-cli -c "$dir/fl"
rm -rf "$dir"
[ $failed -eq 0 ] && echo "completion: every case completes as wanted"
exit $failed
