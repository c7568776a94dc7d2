#pragma once

#include <QString>

// The help of one command (zudured-cli COMMAND --help): its forms, the
// names and ranges it takes, an example. Empty for an unknown command.
QString commandHelp(const QString &command);
