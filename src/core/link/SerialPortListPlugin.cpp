/*
 * Copies what Qt reports about each serial port into PortEntry records, keeping Qt's order.
 */
#include "link/SerialPortListPlugin.h"

#include <QSerialPortInfo>

QList<PortEntry> SerialPortListPlugin::availablePorts()
{
    QList<PortEntry> entries;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        PortEntry entry;
        entry.portName = info.portName();
        entry.systemLocation = info.systemLocation();
        entry.description = info.description();
        entry.manufacturer = info.manufacturer();
        entry.serialNumber = info.serialNumber();
        entry.usb = info.hasVendorIdentifier();
        // byIdPath is still empty here; ports::attachByIdNames() is what fills it.
        entries << entry;
    }
    return entries;
}
