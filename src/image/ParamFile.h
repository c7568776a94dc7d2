#pragma once

#include <QString>

#include <array>
#include <cstdint>

// A parameter file (".val"): INI text, section "Params", one key per
// display parameter (ID, Version, Revision, SpeedBright, SpeedScroll,
// MaxBright, DelayTX, TimeOutRX, SendCR).
using ParamValues = std::array<uint8_t, 9>;

// A missing or unreadable entry counts as 0; only the low byte is kept.
ParamValues ReadParamFile(const QString &path);
// Throws ZavError when the file cannot be written.
void WriteParamFile(const QString &path, const ParamValues &values);
