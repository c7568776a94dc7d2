#include "link/LinkHost.h"
#include "link/ReplyWait.h"
#include "link/CommServerLink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {
const QByteArray kLineEnd("\r\n");

class CommServerTransport : public Transport {
public:
    explicit CommServerTransport(const TCommSetup &setup) : m_setup(setup) {}

    void setHost(LinkHost &host) override { m_host = &host; }

    void open() override
    {
        bool numeric = false;
        const int port = m_setup.TCPPort.trimmed().toInt(&numeric);
        if (!numeric || port < 0 || port > 65535)
            throw LinkFailure(LinkErrorKind::Setup,
                              QStringLiteral("'%1' is not a valid TCP port number.").arg(m_setup.TCPPort));
        m_pending.clear();
        m_owedAnswers = 0;
        m_socket.connectToHost(m_setup.TCPHost, quint16(port));
        if (!m_socket.waitForConnected(kServerConnectTimeoutMs)) {
            const QString reason = m_socket.errorString();
            m_socket.abort();
            throw LinkFailure(LinkErrorKind::Missing, QStringLiteral("The comm server %1:%2 cannot be reached: %3")
                                                          .arg(m_setup.TCPHost)
                                                          .arg(port)
                                                          .arg(reason));
        }
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        try {
            try {
                writeLine(ServerLoginLine(m_setup));
            } catch (const LinkFailure &) {
                // A server that refuses us may have said why before closing.
                m_pending += m_socket.readAll();
                refuseOnLoginError(m_pending.left(m_pending.indexOf(kLineEnd)));
                throw;
            }
            refuseOnLoginError(awaitTurn());
        } catch (...) {
            m_socket.abort();
            throw;
        }
    }

    void close() override
    {
        m_socket.disconnectFromHost();
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            m_socket.abort();
        m_pending.clear();
    }

    bool isOpen() const override { return m_socket.state() == QAbstractSocket::ConnectedState; }

    void send(const FrameBuffer &frame, int length, const QByteArray *line) override
    {
        m_sentCount = line ? 0 : length;
        writeLine(line ? *line : ServerRequestLine(frame, length));
    }

    // The server answers every request line once, in order: the answers
    // owed to requests whose wait ran out come first and are dropped, so a
    // late answer never passes for this request's.
    int receive(FrameBuffer &frame, int expectedCount, QByteArray *line) override
    {
        const QDeadlineTimer deadline(replyBoundMs(expectedCount));
        m_sentCount = 0;
        ++m_owedAnswers;
        std::optional<QByteArray> reply;
        while (m_owedAnswers > 0) {
            reply = readLine(int(deadline.remainingTime()));
            if (!reply)
                break;
            --m_owedAnswers;
        }
        if (m_owedAnswers > 0)
            reply.reset();
        if (line)
            *line = reply.value_or(QByteArray());
        return reply ? ServerReplyToFrame(*reply, frame) : 0;
    }

private:
    // The server answers the login when the line is ours; while it serves
    // other clients that takes as long as its queue does. A server with a
    // free line answers at once; beyond that the host is told that the link
    // waits, and may stop it, until ServerWait has passed.
    QByteArray awaitTurn()
    {
        const QDeadlineTimer deadline(std::chrono::seconds(m_setup.ServerWait));
        const auto slice = [&deadline](int ms) { return int(std::min<qint64>(ms, deadline.remainingTime())); };
        if (std::optional<QByteArray> answer = readLine(slice(kServerTurnQuietMs)))
            return *answer;
        const ServerWait wait(m_host);
        while (!deadline.hasExpired()) {
            // The host's window stays alive and notices Escape.
            QCoreApplication::processEvents();
            if (m_host && m_host->stopRequested())
                throw LinkFailure(LinkErrorKind::Stopped,
                                  QStringLiteral("Stopped waiting for the comm server %1.").arg(where()));
            if (std::optional<QByteArray> answer = readLine(slice(kServerTurnSliceMs)))
                return *answer;
        }
        throw LinkFailure(LinkErrorKind::TimedOut,
                          QStringLiteral("The comm server %1 did not answer the login within %2 s; it may still be "
                                         "serving another client.")
                              .arg(where())
                              .arg(m_setup.ServerWait));
    }

    // Tells the host of a wait for the link's turn, from its start to its end.
    class ServerWait {
    public:
        explicit ServerWait(LinkHost *host) : m_waitHost(host)
        {
            if (m_waitHost)
                m_waitHost->serverWaitStarting();
        }
        ~ServerWait()
        {
            if (m_waitHost)
                m_waitHost->serverWaitEnded();
        }
        ServerWait(const ServerWait &) = delete;
        ServerWait &operator=(const ServerWait &) = delete;

    private:
        LinkHost *m_waitHost;
    };

    QString where() const { return m_setup.TCPHost + QLatin1Char(':') + m_setup.TCPPort.trimmed(); }

    // The server's answer to the login is otherwise not looked at; a refusal
    // names its reason after "LOGIN=ERROR".
    static void refuseOnLoginError(const QByteArray &answer)
    {
        static const QByteArray kRefused("LOGIN=ERROR");
        if (!answer.startsWith(kRefused))
            return;
        const QString reason = QString::fromLatin1(answer.mid(kRefused.size())).trimmed();
        if (reason == QLatin1String("busy"))
            throw LinkFailure(LinkErrorKind::ServerBusy, QStringLiteral("The comm server is busy with another client."));
        throw LinkFailure(LinkErrorKind::Refused, QStringLiteral("The comm server refused the login: %1").arg(reason));
    }

    void writeLine(const QByteArray &text)
    {
        if (m_socket.write(text + kLineEnd) < 0)
            throw dropped();
        QDeadlineTimer deadline(kServerSlackMs);
        while (m_socket.bytesToWrite() > 0) {
            if (!m_socket.waitForBytesWritten(int(deadline.remainingTime()))) {
                if (m_socket.state() != QAbstractSocket::ConnectedState)
                    throw dropped();
                if (deadline.hasExpired())
                    throw LinkFailure(LinkErrorKind::TimedOut, QStringLiteral("Sending to the comm server timed out."));
            }
        }
    }

    // The server tries the device up to RET times; each attempt moves the
    // request and the reply over the line at its baud and waits TOUT.
    int replyBoundMs(int expectedCount) const
    {
        const int baud = BaudFromName(m_setup.Baud, m_setup.CustomBaud);
        const int attempt = int(m_setup.TimeOut) + SerialWireMs(m_sentCount, baud) + SerialWireMs(expectedCount, baud);
        return kServerSlackMs + std::max<int>(1, m_setup.Retrying) * attempt;
    }

    // One line without its CR LF; nothing when the server stays silent past
    // the bound. A lone CR or LF is part of the line.
    std::optional<QByteArray> readLine(int boundMs)
    {
        QDeadlineTimer deadline(boundMs);
        for (;;) {
            const int end = m_pending.indexOf(kLineEnd);
            if (end > kServerLineMax || (end < 0 && m_pending.size() > kServerLineMax && !pendingMayEndAtLimit()))
                throw LinkFailure(LinkErrorKind::Malformed,
                                  QStringLiteral("The comm server sent a line longer than %1 characters.")
                                      .arg(kServerLineMax));
            if (end >= 0) {
                const QByteArray result = m_pending.left(end);
                m_pending.remove(0, end + kLineEnd.size());
                return result;
            }
            if (m_socket.bytesAvailable() == 0) {
                if (deadline.hasExpired())
                    return std::nullopt;
                if (!m_socket.waitForReadyRead(replywait::slice(deadline))) {
                    if (m_socket.state() != QAbstractSocket::ConnectedState)
                        throw dropped();
                    replywait::checkAbandoned(m_host);
                    if (deadline.hasExpired())
                        return std::nullopt;
                }
            }
            m_pending += m_socket.readAll();
        }
    }

    // A full-length line whose CR is in and whose LF is still on its way.
    bool pendingMayEndAtLimit() const
    {
        return m_pending.size() == kServerLineMax + 1 && m_pending.endsWith('\r');
    }

    LinkFailure dropped() const
    {
        return LinkFailure(LinkErrorKind::Lost,
                           QStringLiteral("The connection to the comm server %1 was lost.").arg(m_setup.TCPHost));
    }

    const TCommSetup &m_setup;
    LinkHost *m_host = nullptr;
    QTcpSocket m_socket;
    QByteArray m_pending;
    int m_sentCount = 0;    // frame bytes of the request awaiting its reply
    int m_owedAnswers = 0;  // answer lines the server still owes
};
} // namespace

std::unique_ptr<Transport> makeTcpCommServerTransport(const TCommSetup &setup)
{
    return std::make_unique<CommServerTransport>(setup);
}
