#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// A parameter file (".val"): INI text, section "Params", one key per
// display parameter (ID, Version, Revision, SpeedBright, SpeedScroll,
// MaxBright, DelayTX, TimeOutRX, SendCR).
using ParamValues = std::array<uint8_t, 9>;

// The file's key of a parameter, index 0 to 8 ("ID" ... "SendCR").
QString ParamFileKey(size_t index);

// One entry of a parameter file as the file holds it.
struct ParamFileEntry {
    bool present = false;
    QString text;                  // the value as written
    std::optional<int> number;     // the value read as an integer (0x.. and $.. included)
};
using ParamFileEntries = std::array<ParamFileEntry, std::tuple_size<ParamValues>::value>;

// The nine entries, by index. Throws ZavError for a file with none of the
// nine keys in "Params", or one that cannot be read.
ParamFileEntries ReadParamFileEntries(const QString &path);

// The nine values for the parameter table. A missing entry counts as 0.
// A value that is no number or does not fit a byte (0 to 255) refuses the
// whole file: it throws ZavError naming the file, the key and the value,
// so that nothing is loaded and nothing reaches the display.
ParamValues ReadParamFile(const QString &path);
// Throws ZavError when the file cannot be written.
void WriteParamFile(const QString &path, const ParamValues &values);
