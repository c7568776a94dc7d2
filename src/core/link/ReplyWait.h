#pragma once

#include "link/LinkError.h"
#include "link/LinkHost.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace replywait {

// Waits for a reply are cut into slices this long, so that a host that no
// longer wants the reply is heard within one, whichever thread a signal
// reached.
constexpr int kSliceMs = 50;

inline int slice(const QDeadlineTimer &deadline)
{
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, kSliceMs));
}

// Gives up the reply under way (LinkFailure, Stopped) when the host no
// longer wants it.
inline void checkAbandoned(LinkHost *host)
{
    if (host && host->abandonRequested())
        throw LinkFailure(LinkErrorKind::Stopped, QStringLiteral("The wait for the reply was abandoned."));
}

} // namespace replywait
