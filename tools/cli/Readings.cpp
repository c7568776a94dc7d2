#include "Readings.h"

#include "TargetDevice.h"

#include <QDateTime>

const char *const kReadingNames[3] = {"Temp", "RH", "EMC"};

Readings Readings::read(TargetDevice &device)
{
    Readings r;
    for (uint8_t index = 0; index < r.tenths.size(); ++index)
        r.tenths[index] = device.readMeasurement(index);
    r.probeFault = (device.readProbeState() & DeviceSession::ProbeErrorBit) != 0;
    return r;
}

JsonLine Readings::record(const QString &time) const
{
    JsonLine object;
    object.add(QStringLiteral("time"), time);
    for (size_t i = 0; i < tenths.size(); ++i) {
        if (probeFault)
            object.addNull(QLatin1String(kReadingNames[i]));
        else
            object.addRaw(QLatin1String(kReadingNames[i]), text(tenths[i], QLatin1Char('.')).toLatin1());
    }
    return object.add(QStringLiteral("state"), probeFault ? QStringLiteral("error") : QStringLiteral("active"));
}

QString Readings::isoTimeNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
}
