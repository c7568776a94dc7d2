/*
 * Drives one blocking TCP socket, so a test needs no event loop of its own: the waits happen
 * inside the socket's waitFor functions, up to each call's limit. Bytes received beyond one line
 * stay in the socket's buffer for the next readLine(). waitForClose() throws such bytes away.
 */
#include "LineClient.h"

#include <QDeadlineTimer>

bool LineClient::connectTo(const QString &host, quint16 port, int timeoutMs)
{
    m_socket.connectToHost(host, port);
    if (!m_socket.waitForConnected(timeoutMs))
        return false;
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

bool LineClient::sendLine(const QByteArray &line)
{
    return sendRaw(line + "\r\n");
}

bool LineClient::sendRaw(const QByteArray &bytes)
{
    if (m_socket.write(bytes) != bytes.size())
        return false;
    return m_socket.waitForBytesWritten(5000) || m_socket.bytesToWrite() == 0;
}

QByteArray LineClient::readLine(int timeoutMs)
{
    m_timedOut = false;
    const QDeadlineTimer deadline(timeoutMs);
    // Buffered lines are tested before the connection's state, so lines that came before the peer
    // closed are still handed out. timedOut() is also set when it closed with no whole line left.
    while (!m_socket.canReadLine()) {
        if (deadline.hasExpired() || m_socket.state() != QAbstractSocket::ConnectedState) {
            m_timedOut = true;
            return {};
        }
        m_socket.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
    }
    QByteArray line = m_socket.readLine();
    if (line.endsWith("\r\n"))
        line.chop(2);
    return line;
}

bool LineClient::waitForClose(int timeoutMs)
{
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    while (m_socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired()) {
        m_socket.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
        m_socket.readAll();
    }
    return m_socket.state() == QAbstractSocket::UnconnectedState;
}

void LineClient::disconnect()
{
    m_socket.abort();
}
