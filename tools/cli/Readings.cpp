/*
 * Takes one set of measurements from a display and turns it into a JSON record. read() fills the
 * values and the fault flag; record() and offlineRecord() share recordOf(), so a good, a faulty
 * and a silent display give the same keys in the same order.
 */
#include "Readings.h"

#include "TargetDevice.h"

#include <QDateTime>

#include <iterator>

const char *const kReadingNames[3] = {"Temp", "RH", "EMC"};

Readings Readings::read(TargetDevice &device)
{
    Readings r;
    for (uint8_t index = 0; index < r.tenths.size(); ++index)
        r.tenths[index] = device.readMeasurement(index);
    r.probeFault = (device.readProbeState() & DeviceSession::ProbeErrorBit) != 0;
    return r;
}

namespace {
// One record's shape: the time, the three readings (null without values),
// the state.
JsonLine recordOf(const QString &time, const Readings *values, const QString &state)
{
    JsonLine object;
    object.add(QStringLiteral("time"), time);
    for (size_t i = 0; i < std::size(kReadingNames); ++i) {
        if (values)
            object.addRaw(QLatin1String(kReadingNames[i]), Readings::text(values->tenths[i], QLatin1Char('.')).toLatin1());
        else
            object.addNull(QLatin1String(kReadingNames[i]));
    }
    return object.add(QStringLiteral("state"), state);
}
} // namespace

JsonLine Readings::record(const QString &time) const
{
    // On a fault the values read are dropped here, though the struct still holds them.
    return recordOf(time, probeFault ? nullptr : this, state());
}

JsonLine Readings::offlineRecord(const QString &time)
{
    return recordOf(time, nullptr, QStringLiteral("offline"));
}

QString Readings::state() const
{
    return probeFault ? QStringLiteral("error") : QStringLiteral("active");
}

QString Readings::isoTimeNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Qt::ISODate writes no offset for a local time, so it is turned into a fixed-offset time
    // first.
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
}
