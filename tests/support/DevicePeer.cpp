/*
 * Plays the display on the master side of a pseudo-terminal while the program under test opens the
 * slave side by its path. A thread collects incoming bytes into requests, has the device answer
 * them, and lets the test's rewrite change the answer before it is written. One mutex guards the
 * request list, the rewrite and the device's handling of a request.
 */
#include "DevicePeer.h"

#include "RequestFramer.h"
#include "ZavWire.h"

#include <QMutexLocker>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

DevicePeer::DevicePeer() = default;

DevicePeer::~DevicePeer()
{
    m_stop = true;
    // The thread polls and reads m_master, so it must have ended before the descriptors are
    // closed.
    if (m_thread.joinable())
        m_thread.join();
    if (m_ownSlave >= 0)
        ::close(m_ownSlave);
    if (m_master >= 0)
        ::close(m_master);
}

bool DevicePeer::start()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return false;
    const char *name = ::ptsname(m_master);
    if (!name)
        return false;
    m_path = QString::fromLocal8Bit(name);
    // Held open so that the tool closing its side never hangs up the master.
    m_ownSlave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_ownSlave < 0)
        return false;
    // Raw mode stops the terminal from echoing replies back to the master or turning their
    // carriage returns into newlines.
    termios tio{};
    ::tcgetattr(m_ownSlave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_ownSlave, TCSANOW, &tio);
    m_thread = std::thread([this] { serve(); });
    return true;
}

void DevicePeer::setRewrite(Rewrite rewrite)
{
    QMutexLocker lock(&m_mutex);
    m_rewrite = std::move(rewrite);
}

QList<QByteArray> DevicePeer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void DevicePeer::serve()
{
    zavsim::RequestFramer framer;
    uint8_t buffer[1024];
    while (!m_stop) {
        pollfd pfd{m_master, POLLIN, 0};
        // The 20 ms limit lets the loop look at m_stop again when no bytes come.
        if (::poll(&pfd, 1, 20) <= 0)
            continue;
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        for (ssize_t i = 0; i < n; ++i) {
            if (!framer.push(buffer[i]))
                continue;
            const QByteArray request = framer.take();
            QByteArray reply;
            {
                // The rewrite runs with this lock held, so it must not call requests() or
                // setRewrite(), which would deadlock. The lock is released before the write.
                QMutexLocker lock(&m_mutex);
                m_requests << request;
                reply = m_device.handleRequest(request);
                if (m_rewrite)
                    reply = m_rewrite(request, reply);
            }
            for (qsizetype done = 0; done < reply.size();) {
                const ssize_t written = ::write(m_master, reply.constData() + done, size_t(reply.size() - done));
                if (written > 0)
                    done += written;
                else if (errno != EAGAIN && errno != EINTR)
                    break;
            }
        }
    }
}

QByteArray DevicePeer::shortReply(uint8_t address, uint8_t command, uint8_t index, uint16_t value)
{
    QByteArray out;
    out.append(char(zavsim::STX));
    out.append(char(address));
    zavsim::putByte(out, command);
    zavsim::putByte(out, index);
    zavsim::putWord(out, value);
    // The check byte is the XOR of the four bytes before it: command 0, index 5 and value 0x0102
    // give 0 ^ 5 ^ 1 ^ 2 = 6.
    zavsim::putByte(out, uint8_t(command ^ index ^ (value >> 8) ^ (value & 0xFF)));
    out.append(char(zavsim::ETX));
    out.append(char(zavsim::ReplyTrailer));
    return out;
}

uint8_t DevicePeer::requestCommand(const QByteArray &request)
{
    return zavsim::getByte(request, 2);
}

uint8_t DevicePeer::requestIndex(const QByteArray &request)
{
    return zavsim::getByte(request, 4);
}
