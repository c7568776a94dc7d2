#!/bin/sh
# The publisher's systemd unit as installed: systemd-analyze verify finds
# nothing to say about it, and its exposure (systemd-analyze security, 0
# to 10) stays below 3 (hardened: its own user, nothing writable but its
# state folder). Skipped (77) where systemd-analyze is missing.
#   check-service-unit.sh UNIT PROGRAM
set -eu
unit=$1
program=$2
command -v systemd-analyze >/dev/null 2>&1 || { echo "systemd-analyze is not installed"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# An instance of the template, run from the build tree's program.
instance="$dir/zudured-publish@kilns.service"
sed "s#^ExecStart=[^ ]*#ExecStart=$program#" "$unit" > "$instance"
said=$(systemd-analyze verify --man=no "$instance" 2>&1) || { echo "$said"; exit 1; }
[ -z "$said" ] || { echo "systemd-analyze verify: $said"; exit 1; }
systemd-analyze security --offline=yes --threshold=30 "$instance" >"$dir/security" 2>&1 || {
  tail -n 1 "$dir/security"
  exit 1
}
tail -n 1 "$dir/security"
