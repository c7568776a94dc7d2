#pragma once

#include "FaultInjector.h"
#include "RequestFramer.h"
#include "SerialDevice.h"
#include "ZavDevice.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>

// Serves the simulated device on one byte stream: the master side of a
// pseudo-terminal or a real serial device. Requests are framed, answered by
// the device, passed through the fault injector and sent back, paced like a
// wire at the given baud rate when one is set.
class SimServer {
public:
    struct Timing {
        int baud = 0;        // 0: no pacing
        int delayMs = 0;     // extra delay before every reply
        int repeatBlockMs = -1;  // >= 0: every block reply again, this long after it
        // On a pseudo-terminal: bytes sent while the terminal is set to
        // another bit rate than baud (57600 when 0) are line noise, as a
        // display at another baud would take them.
        bool strictBaud = false;
    };

    SimServer(zavsim::ZavDevice &device, zavsim::FaultInjector &faults, Timing timing, bool verbose);
    ~SimServer();

    // Opens a new pseudo-terminal; the slave's path is returned.
    bool openPty(QString &slavePath, QString &error);
    // Opens a serial device for this program alone, raw 8E1 at the given rate.
    bool openSerial(const QString &path, int baud, QString &error);

    // Serves until *stop becomes true; signals arriving while waiting end the wait.
    void run(volatile int *stop);

private:
    struct Pending {
        QByteArray bytes;
        int64_t dueNs;
        int sent = 0;
    };

    void onBytes(const uint8_t *data, int n, int64_t nowNs);
    void onRequest(const QByteArray &request, int64_t startNs, int64_t nowNs);
    // Writes what is due; returns the time of the next write, or -1 when nothing waits.
    int64_t pumpOutput(int64_t nowNs);
    int64_t wireNs(int bytes) const;

    zavsim::ZavDevice &m_device;
    zavsim::FaultInjector &m_faults;
    Timing m_timing;
    bool m_verbose;
    int m_fd = -1;    // the pty's master, or the serial device's descriptor
    SerialDevice m_serial;
    // Our own descriptor of the pty's slave: while it is open, the tool
    // closing its side never hangs up the master.
    int m_ownSlave = -1;
    bool m_writeBlocked = false;
    zavsim::RequestFramer m_framer;
    int64_t m_frameStartNs = 0;
    std::deque<Pending> m_out;
};
