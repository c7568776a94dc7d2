# shellcheck shell=sh
# The demo's settings file; sourced (from the project's root).

# write_demo_settings FILE TYPE LINK LOG: the settings the demo starts
# with: link TYPE (0 serial on the port LINK, 1 the comm server on
# 127.0.0.1:9099), the measurement log LOG; everything else as a first
# start makes it.
write_demo_settings() {
  cat >"$1" <<SETTINGS_END
[Comm]
Type=$2
COMPort=$3
TCPHost=127.0.0.1
TCPPort=9099
Address=1
Baud=57600
CustomBaud=57600
TimeOut=100
Retrying=3

[Config]
Caption=Zudured demo
LogFile=$4
SETTINGS_END
}
