#pragma once

#include "settings/Settings.h"
#include "link/Transport.h"

#include <QString>

// The outcome of one presence check.
struct LinkCheckResult {
    bool found = false;
    QString text;    // one line for the operator: what was found
};

// One presence check with the given link settings, on a link of its own
// (opened, asked once, closed), so that settings not yet confirmed can be
// tried. The wait is bounded: at most kLinkCheckAttempts attempts of the
// configured time-out each, and at most kLinkCheckServerWaitS for the turn
// at a comm server, whatever the settings allow.
constexpr uint8_t kLinkCheckAttempts = 3;
constexpr uint16_t kLinkCheckServerWaitS = 10;
LinkCheckResult checkLink(TCommSetup setup, const TransportFactory &factory = makeConfiguredTransport);
