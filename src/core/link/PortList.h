#pragma once

#include <QHash>
#include <QList>
#include <QString>

// One serial port as the system lists it.
struct PortEntry {
    QString portName;           // "ttyUSB0"
    QString systemLocation;     // "/dev/ttyUSB0"
    QString description;        // "FT232R USB UART"
    QString manufacturer;       // "FTDI"
    QString serialNumber;
    bool usb = false;           // a USB adapter (it has a USB vendor id)
    QString byIdPath;           // its stable /dev/serial/by-id name, if any

    bool operator==(const PortEntry &other) const
    {
        return portName == other.portName && systemLocation == other.systemLocation
               && description == other.description && manufacturer == other.manufacturer
               && serialNumber == other.serialNumber && usb == other.usb && byIdPath == other.byIdPath;
    }
    bool operator!=(const PortEntry &other) const { return !(*this == other); }
};

// The port list of the link setup dialog, without widgets.
namespace ports {

// Where udev keeps a stable name for each serial adapter.
QString byIdFolder();

// The links of a by-id folder: the device each one leads to (its canonical
// path) against the link's own path. A device with several links keeps the
// first by name.
QHash<QString, QString> byIdLinks(const QString &folder);
// Gives each entry whose device a link leads to that link's path.
void attachByIdNames(QList<PortEntry> &entries, const QHash<QString, QString> &links);

// The name the tool stores for an entry: its by-id path where it has one
// (it survives re-plugging and a changed order), its port name otherwise.
QString entryName(const PortEntry &entry);
// What the list shows under the name: port name where the by-id path is
// the name, description, maker, serial number; parts not known are left out.
QString entryDetails(const PortEntry &entry);

// Sorted by name as text, without regard to letter case.
QList<PortEntry> sortedEntries(QList<PortEntry> entries);
// The port a first start offers: the first USB adapter, else the first
// port, else none (empty).
QString defaultPortName(const QList<PortEntry> &sorted);
// The entry that names the given port by its name, port name or device
// path (letter case aside); -1 when none does.
int findEntry(const QList<PortEntry> &entries, const QString &name);

} // namespace ports
