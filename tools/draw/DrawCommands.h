#pragma once

#include <QStringList>

// Exit codes shared with zudured-cli.
enum DrawExit { ExitDone = 0, ExitUsage = 2, ExitFile = 5 };

// Each command gets the arguments from its own word on and returns the
// program's exit code; errors are one line on stderr.
int runPlot(const QStringList &arguments);
int runRender(const QStringList &arguments);
