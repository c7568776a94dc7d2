#pragma once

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
};

extern const char *const kReadingNames[3];    // "Temp", "RH", "EMC"
