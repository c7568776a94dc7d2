#include "Readings.h"

#include "TargetDevice.h"

const char *const kReadingNames[3] = {"Temp", "RH", "EMC"};

namespace {
constexpr uint8_t kProbeErrorBit = 0x10;
} // namespace

Readings Readings::read(TargetDevice &device)
{
    Readings r;
    for (uint8_t index = 0; index < r.tenths.size(); ++index)
        r.tenths[index] = device.readMeasurement(index);
    r.probeFault = (device.readProbeState() & kProbeErrorBit) != 0;
    return r;
}

QString Readings::text(int16_t tenths, QChar separator)
{
    const int magnitude = tenths < 0 ? -int(tenths) : int(tenths);
    QString digits = QString::number(magnitude).rightJustified(2, QLatin1Char('0'));
    digits.insert(digits.size() - 1, separator);
    return tenths < 0 ? QLatin1Char('-') + digits : digits;
}
