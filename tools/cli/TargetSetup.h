#pragma once

#include "Invocation.h"
#include "settings/Settings.h"

#include <cstdint>

// What the command line takes from the tool's settings file: the link
// settings and the page numbers of the character set and the programs.
struct CliSettings {
    TCommSetup comm;
    uint8_t asciiTabPage = 28;
    uint8_t programPage = 29;
    bool fromFile = false;
};

// The settings file of -c (a bare name lies in the tool's working folder,
// as the tool takes it), or the tool's own settings file when no target is
// named. The file is only read, never created or written. Without -c and
// with targets on the command line no file is read at all.
CliSettings loadSettings(const Invocation &invocation);

// The targets of the command line, or the one link of the settings file.
QList<Target> resolveTargets(const Invocation &invocation, const CliSettings &settings);

// The link settings for one target: the target's port or server, the
// command line's options over the settings file's values over the
// command line's defaults (address 1, 57600 baud, 100 ms, 3 attempts,
// 120 s for the turn at a comm server).
TCommSetup setupFor(const Target &target, const CliSettings &settings, const LinkOptions &options);
