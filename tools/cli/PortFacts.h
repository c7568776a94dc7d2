#pragma once

#include <QList>
#include <QString>

#include <optional>

// What the system tells about a serial port, for zudured-cli doctor: each
// fact read from /dev, /proc, /sys and the user database, nothing changed.
namespace portfacts {

// The port's names under /dev/serial/by-id/ (stable across re-plugging);
// the port itself when it is one of them.
QStringList stableNames(const QString &port);
// The system's serial ports, stable names first.
QStringList systemPorts();
// The kernel's name of the device behind the port ("ttyUSB0"), links
// followed; empty when the port does not exist.
QString deviceName(const QString &port);

// Whether this process may open the port for reading and writing, and if
// not, why by the port's group.
struct Access {
    bool allowed = false;
    QString group;             // the port's group (dialout for most)
    QString user;              // who runs this
    bool groupHasUser = false; // the user database lists the user in it...
    bool inGroupNow = false;   // ...and this session has it
    int error = 0;             // errno of the failed check
};
Access access(const QString &port);

struct Holder {
    qint64 pid = 0;
    QString name;
};
// The processes holding the port's advisory lock (as the tool, the comm
// server and the simulator take it) or, when none does, having it open.
QList<Holder> holders(const QString &port);

// ModemManager probes new serial ports for modems, sending AT commands.
std::optional<Holder> modemManager();

// The FTDI adapter's latency timer in ms (how long it holds received bytes),
// and the file that sets it; none for other ports.
struct LatencyTimer {
    int ms = 0;
    QString file;
};
std::optional<LatencyTimer> latencyTimer(const QString &port);

} // namespace portfacts
