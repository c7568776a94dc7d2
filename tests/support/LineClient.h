#pragma once

#include <QByteArray>
#include <QTcpSocket>

// A raw TCP line client of the comm server for tests: lines are raw bytes
// ended by CR LF.
class LineClient {
public:
    bool connectTo(const QString &host, quint16 port, int timeoutMs = 5000);
    // Writes the line and CR LF.
    bool sendLine(const QByteArray &line);
    bool sendRaw(const QByteArray &bytes);
    // One line without its CR LF; empty (and timedOut()) when none came in time.
    QByteArray readLine(int timeoutMs = 5000);
    bool timedOut() const { return m_timedOut; }
    // True when the server closed the connection within the time.
    bool waitForClose(int timeoutMs = 5000);
    void disconnect();
    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    bool m_timedOut = false;
};
