#pragma once

// Start-up measurement for zudured-bench: with ZUDURED_STARTUP_PROBE set in
// the environment, the program prints one line
//   startup-probe monotonic_ns=<CLOCK_MONOTONIC> peak_rss_kb=<VmHWM>
// to standard output the first time its event loop runs out of work, and
// quits. Without the variable this does nothing.
void installStartupProbe();
