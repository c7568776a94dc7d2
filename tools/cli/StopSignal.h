#pragma once

// SIGINT and SIGTERM end a run, and so does its --deadline: the repeating
// commands (measure --watch, log) between two rounds, reads at once, a
// page write after the block under way, with the link closed and no file
// left half written.

#include <QString>
namespace stopsignal {
void install();
// The whole run ends `seconds` from now as if stopped (--deadline); set
// before any target starts.
void setDeadline(int seconds);
// A signal came, or the deadline passed.
bool requested();
// 128 + the number of the signal that asked to stop (130 for SIGINT, 143
// for SIGTERM); 124 when the deadline ended the run.
int exitCode();
// "interrupted", or "the run's deadline of S s passed".
QString reason();
// Throws CliError(Interrupted, reason()) once a stop was asked for.
void checkpoint();
// Sleeps up to ms milliseconds; returns early (false) when a stop came.
bool sleepFor(int ms);
} // namespace stopsignal
