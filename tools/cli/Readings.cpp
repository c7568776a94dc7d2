#include "Readings.h"

#include "TargetDevice.h"

const char *const kReadingNames[3] = {"Temp", "RH", "EMC"};

Readings Readings::read(TargetDevice &device)
{
    Readings r;
    for (uint8_t index = 0; index < r.tenths.size(); ++index)
        r.tenths[index] = device.readMeasurement(index);
    r.probeFault = (device.readProbeState() & DeviceSession::ProbeErrorBit) != 0;
    return r;
}
