#pragma once

#include <QString>
#include <cstdint>

// Texts of the parameter box, with the locale's decimal separator.

// (Version + Revision) / 100 with two decimals: the two bytes are added
// before the division (100 and 5 give 1.05).
QString VersionText(uint8_t version, uint8_t revision);
// The value label of parameters 3 to 7 for a control position: SpeedBright,
// SpeedScroll and DelayTX in ms (steps of 2 ms), the brightness as it is,
// TimeOutRX in seconds (steps of 0.1 s, shortest form).
QString ParamValueText(uint8_t index, int value);
