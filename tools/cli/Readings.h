#pragma once

#include "Output.h"
#include "settings/DisplayFormats.h"

#include <QString>
#include <array>
#include <cstdint>

class TargetDevice;

// Temp, RH and EMC in tenths, and whether the display reports a probe
// fault (bit 4 of its probe state byte).
struct Readings {
    std::array<int16_t, 3> tenths{};
    bool probeFault = false;

    static Readings read(TargetDevice &device);

    // A reading as the probe panel shows it: one decimal, the given separator.
    static QString text(int16_t tenths, QChar separator) { return formatFixedPoint(tenths, 1, separator); }

    // The record of `measure --json`, which the publisher sends as it is:
    // {"time": ..., "Temp": 23.5, "RH": 61.0, "EMC": 12.3, "state": "active"},
    // null readings and state "error" on a probe fault.
    JsonLine record(const QString &time) const;
    // The same record for a display that did not answer: null readings,
    // state "offline".
    static JsonLine offlineRecord(const QString &time);
    // "active", or "error" on a probe fault.
    QString state() const;
    // The local time with its offset from UTC, ISO 8601: 2026-12-15T19:59:00+01:00.
    static QString isoTimeNow();
};

extern const char *const kReadingNames[3];    // "Temp", "RH", "EMC"
