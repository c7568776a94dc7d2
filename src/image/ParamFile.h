#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

// A parameter file (".val"): INI text, section "Params", one key per
// display parameter (ID, Version, Revision, SpeedBright, SpeedScroll,
// MaxBright, DelayTX, TimeOutRX, SendCR).
using ParamValues = std::array<uint8_t, 9>;

// The file's key of a parameter, index 0 to 8 ("ID" ... "SendCR").
QString ParamFileKey(size_t index);

// A missing or unreadable entry counts as 0; only the low byte is kept.
// Throws ZavError for a file with none of the nine keys in "Params", or
// one that cannot be read.
ParamValues ReadParamFile(const QString &path);
// Throws ZavError when the file cannot be written.
void WriteParamFile(const QString &path, const ParamValues &values);
