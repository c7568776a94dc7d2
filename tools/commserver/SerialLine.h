#pragma once

#include "SerialDevice.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// Line settings the client's login line asks for.
struct LineSettings {
    int baud = 57600;
    char parity = 'E';     // N, E, O, M, S
    int dataBits = 8;
    int stopBits = 1;      // 1 or 2 (1.5 is taken as 2)
    // Bits on the wire per byte: start, data, parity, stop.
    int bitsPerByte() const { return 1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits; }
};

// One serial line (a real port or a pseudo-terminal), raw, non-blocking,
// read through the event loop.
class SerialLine : public QObject {
    Q_OBJECT
public:
    explicit SerialLine(const QString &path, QObject *parent = nullptr);
    ~SerialLine() override;

    bool open(QString &error);
    void close();
    bool isOpen() const { return m_device.isOpen(); }
    const QString &path() const { return m_path; }

    // warning: set when the line took the settings only in part.
    bool apply(const LineSettings &settings, QString &error, QString &warning);
    // Drops whatever waits to be read.
    void discardInput();
    // Writes all bytes, waiting at most timeoutMs for the line to take them.
    bool write(const QByteArray &bytes, int timeoutMs, QString &error);

Q_SIGNALS:
    void received(const QByteArray &bytes);
    // The line went away (adapter unplugged, simulator stopped); it is closed.
    void lost(const QString &reason);

private:
    void onReadable();

    QString m_path;
    SerialDevice m_device;
    QSocketNotifier *m_notifier = nullptr;
};
