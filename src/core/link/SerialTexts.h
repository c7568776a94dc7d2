#pragma once

#include "link/LinkError.h"

#include <QString>

struct TCommSetup;

// What the operator reads when a serial port fails, the same whichever
// transport drives the port. `location` is the port's path.
namespace serialtext {
// The port's path and the bit rate the set-up names; a set-up error
// (LinkFailure) when it names no port or no valid rate.
QString portLocation(const TCommSetup &setup);
int bitRate(const TCommSetup &setup);
QString missing(const QString &location);
QString busy(const QString &location);
QString lost(const QString &location);
QString cannotOpen(const QString &location, const QString &reason);
QString lineRefused(const QString &location, int baud, const QString &reason);
QString writeTimedOut(const QString &location);
// The text for an open that failed with the system error `error`.
QString openFailure(const QString &location, int error);
// What an open that failed with the system error `error` says of the port.
LinkErrorKind openFailureKind(int error);
} // namespace serialtext
