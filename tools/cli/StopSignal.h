#pragma once

// SIGINT and SIGTERM end a run: the repeating commands (measure --watch,
// log) between two rounds, the others at the next page or wait, with the
// link closed and no file left half written.
namespace stopsignal {
void install();
bool requested();
// 128 + the number of the signal that asked to stop (130 for SIGINT, 143
// for SIGTERM).
int exitCode();
// Throws CliError(Interrupted) once a stop was asked for.
void checkpoint();
// Sleeps up to ms milliseconds; returns early (false) when a stop came.
bool sleepFor(int ms);
} // namespace stopsignal
