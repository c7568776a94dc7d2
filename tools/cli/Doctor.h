#pragma once

#include "ExitCode.h"

struct CliSettings;
struct Invocation;

// zudured-cli doctor: tells in plain words why a display cannot be reached,
// each finding with the command that fixes it, one target after another.
// Exit 0 only when the display answers at the configured address and baud;
// 4 when the link itself fails (port missing, not allowed, held by another
// program, comm server unreachable), 3 when the display does not answer
// as configured (whether or not it answers at other settings).
ExitCode runDoctor(const Invocation &invocation, const CliSettings &settings);
