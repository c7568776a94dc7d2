#pragma once

// SIGINT and SIGTERM end the repeating commands (measure --watch, log)
// cleanly: the running exchange finishes, the link is closed, files stay
// whole.
namespace stopsignal {
void install();
bool requested();
// Sleeps up to ms milliseconds; returns early (false) when a stop came.
bool sleepFor(int ms);
} // namespace stopsignal
