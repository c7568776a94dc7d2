#include "CommServer.h"

#include <QTcpSocket>

#include <cstdio>
#include <sys/socket.h>

namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
// What a client may pile up before TCP holds it back, and what may wait
// unsent to a client that does not read its answers before it is read no
// further.
constexpr qint64 kSocketBuffer = 64 * 1024;
constexpr qint64 kOutputBound = 64 * 1024;
// A lost line is tried again at most this often.
constexpr int kReopenMs = 500;
// Slack on top of wire times while the line settles.
constexpr int kSettleMarginMs = 50;
// Replies are a short frame (14 bytes) or a block (522 bytes).
constexpr int kShortReplyBytes = 14;
constexpr int kLongestReplyBytes = 522;
// A refused client gets this long to read its answer and close.
constexpr int kRefusedLingerMs = 2000;

} // namespace

CommServer::CommServer(const Options &options, QObject *parent)
    : QObject(parent), m_options(options), m_line(options.serialPath)
{
    connect(&m_server, &QTcpServer::newConnection, this, &CommServer::onNewConnection);
    connect(&m_line, &SerialLine::received, this, &CommServer::onLineData);
    connect(&m_line, &SerialLine::lost, this, [this](const QString &reason) {
        log(QStringLiteral("serial line %1 lost: %2").arg(m_line.path(), reason));
        m_lineDown = true;
        m_lastOpenTry.start();
        m_appliedValid = false;
    });
    m_reopenTimer.setSingleShot(true);
    connect(&m_reopenTimer, &QTimer::timeout, this, &CommServer::sendAttempt);
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_settleTimer, &QTimer::timeout, this, &CommServer::endSettle);
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { dropActive(QStringLiteral("idle time-out")); });
    m_replyTimer.setSingleShot(true);
    m_replyTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_replyTimer, &QTimer::timeout, this, &CommServer::onReplyTimeout);
}

CommServer::~CommServer()
{
    if (m_active)
        m_queue.push_front(m_active);
    for (QTcpSocket *socket : m_queue) {
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
    }
}

bool CommServer::start(QString &error)
{
    QString why;
    m_lastOpenTry.start();
    if (!m_line.open(why)) {
        error = QStringLiteral("cannot open serial line %1: %2").arg(m_options.serialPath, why);
        return false;
    }
    if (!m_server.listen(m_options.address, m_options.port)) {
        error = QStringLiteral("cannot listen on %1:%2: %3")
                    .arg(m_options.address.toString())
                    .arg(m_options.port)
                    .arg(m_server.errorString());
        return false;
    }
    log(QStringLiteral("serving %1 on %2").arg(m_options.serialPath, listenAddress()));
    return true;
}

QString CommServer::listenAddress() const
{
    const QHostAddress a = m_server.serverAddress();
    const QString host = a.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(a.toString())
                                                                        : a.toString();
    return QStringLiteral("%1:%2").arg(host).arg(m_server.serverPort());
}

void CommServer::log(const QString &text) const
{
    std::fprintf(stderr, "zudured-commserver: %s\n", qPrintable(text));
    std::fflush(stderr);
}

void CommServer::logLimited(const QString &kind, const QString &text)
{
    const QString line = m_logLimiter.pass(kind, text);
    if (!line.isEmpty())
        log(line);
}

QString CommServer::peerOf(QTcpSocket *socket) const
{
    return QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
}

int CommServer::wireMs(int bytes) const
{
    const LineSettings &s = m_login.line;
    return int((qint64(bytes) * s.bitsPerByte() * 1000 + s.baud - 1) / s.baud);
}

void CommServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->setReadBufferSize(kSocketBuffer);
        const QString peer = peerOf(socket);
        if (!m_active) {
            logLimited(QStringLiteral("connected"), QStringLiteral("client %1 connected").arg(peer));
            m_queue.push_back(socket);
            activateNext();
        } else if (int(m_queue.size()) >= m_options.maxQueued) {
            logLimited(QStringLiteral("refused"),
                       QStringLiteral("client %1 refused: %2 clients already wait").arg(peer).arg(m_queue.size()));
            refuseBusy(socket);
        } else {
            logLimited(QStringLiteral("queued"), QStringLiteral("client %1 connected, waits for %2").arg(peer, m_activePeer));
            m_queue.push_back(socket);
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onQueuedDisconnected(socket); });
        }
    }
}

// One answer line, then the end of our side; what the client still sends is
// read and dropped, so that closing never cuts the answer short.
void CommServer::refuseBusy(QTcpSocket *socket)
{
    socket->write(lineprotocol::loginRefused(QStringLiteral("busy")));
    socket->flush();
    if (socket->bytesToWrite() == 0)
        ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kRefusedLingerMs, socket, [socket] { socket->abort(); });
}

void CommServer::onQueuedDisconnected(QTcpSocket *socket)
{
    const auto it = std::find(m_queue.begin(), m_queue.end(), socket);
    if (it == m_queue.end())
        return;
    logLimited(QStringLiteral("left waiting"), QStringLiteral("client %1 left while waiting").arg(peerOf(socket)));
    m_queue.erase(it);
    socket->deleteLater();
}

void CommServer::activateNext()
{
    while (!m_active && !m_settling && !m_queue.empty()) {
        QTcpSocket *socket = m_queue.front();
        m_queue.pop_front();
        disconnect(socket, nullptr, this, nullptr);
        if (socket->state() != QAbstractSocket::ConnectedState) {  // gone: nobody to answer
            socket->deleteLater();
            continue;
        }
        m_active = socket;
        m_activePeer = peerOf(socket);
        m_buffer.clear();
        m_loggedIn = false;
        m_draining = false;
        m_owed = new OwedAnswers(socket->socketDescriptor(), this);
        connect(m_owed, &OwedAnswers::bytesWritten, this, &CommServer::processLines);
        connect(socket, &QTcpSocket::readyRead, this, &CommServer::onActiveData);
        // Queued: send() writes at once, and a write that goes out or fails
        // there must not re-enter an exchange's bookkeeping.
        connect(socket, &QTcpSocket::bytesWritten, this, &CommServer::processLines, Qt::QueuedConnection);
        connect(
            socket, &QTcpSocket::disconnected, this,
            [this, socket] {
                if (socket == m_active)
                    onActiveDisconnected();
            },
            Qt::QueuedConnection);
        if (m_options.idleTimeoutS > 0)
            m_idleTimer.start(m_options.idleTimeoutS * 1000);
        processLines();
    }
}

void CommServer::onActiveData()
{
    processLines();
}

// Lines are taken from the socket only between exchanges, only while no
// complete line waits, and only while the client takes its answers;
// meanwhile the socket's bounded buffer and TCP hold the client back.
void CommServer::processLines()
{
    while (m_active && !m_exchanging && !m_settling && unsentOutput() <= kOutputBound) {
        // Once the socket has closed, lines are served only to a client
        // found to have ended just its sending side (onActiveDisconnected).
        if (!m_draining && m_active->state() != QAbstractSocket::ConnectedState)
            return;
        if (m_draining && m_owed->failed()) {
            finishDrained();
            return;
        }
        // Qt's socket keeps what it had read when the client ended its side.
        if (!m_buffer.contains('\n'))
            m_buffer += m_active->read(kSocketBuffer);
        QByteArray line;
        const lineprotocol::LineTake take = lineprotocol::takeLine(m_buffer, line);
        if (take == lineprotocol::LineTake::TooLong) {
            dropActive(QStringLiteral("line longer than %1 characters").arg(lineprotocol::MaxLineLength));
            return;
        }
        if (take == lineprotocol::LineTake::Incomplete) {
            if (m_draining)  // nothing more comes
                finishDrained();
            return;
        }
        // Idle time counts from the last complete line, not the last byte.
        if (m_options.idleTimeoutS > 0)
            m_idleTimer.start(m_options.idleTimeoutS * 1000);
        if (!m_loggedIn || line.startsWith("USER="))
            handleLogin(line);
        else
            handleRequest(line);
    }
}

qint64 CommServer::unsentOutput() const
{
    return m_active->bytesToWrite() + m_owed->bytesToWrite();
}

void CommServer::handleLogin(const QByteArray &line)
{
    lineprotocol::Login login;
    QString error;
    if (!line.startsWith("USER=")) {
        error = QStringLiteral("a login line (USER=...) must come first");
    } else if (lineprotocol::parseLogin(line, m_options.customBaud, login, error)) {
        m_login = login;
        m_loggedIn = true;
        m_appliedValid = false;
        if (ensureLine())
            logLimited(QStringLiteral("login"), QStringLiteral("client %1 logged in: %2 baud, %3 data bits, parity %4, %5 stop bits, time-out %6 ms, %7 attempts")
                    .arg(m_activePeer)
                    .arg(login.line.baud)
                    .arg(login.line.dataBits)
                    .arg(QLatin1Char(login.line.parity))
                    .arg(login.line.stopBits)
                    .arg(login.timeoutMs)
                    .arg(login.attempts));
        send(lineprotocol::loginAccepted(login));
        return;
    }
    logLimited(QStringLiteral("bad login"), QStringLiteral("client %1: login refused: %2").arg(m_activePeer, error));
    send(lineprotocol::loginRefused(error));
    dropActive(QStringLiteral("bad login"));
}

// Tries to open a lost line again; its loss and its return are logged once
// each, the failed tries in between not at all.
bool CommServer::openLine()
{
    QString error;
    m_lastOpenTry.start();
    if (!m_line.open(error)) {
        if (!m_lineDown)
            log(QStringLiteral("serial line %1 cannot be opened: %2").arg(m_line.path(), error));
        m_lineDown = true;
        return false;
    }
    if (m_lineDown)
        log(QStringLiteral("serial line %1 open again").arg(m_line.path()));
    m_lineDown = false;
    return true;
}

// Opens the line again if it went away (at most every kReopenMs) and applies
// the client's settings; false when the line cannot be used now.
bool CommServer::ensureLine()
{
    QString error;
    if (!m_line.isOpen() && ((m_lastOpenTry.isValid() && m_lastOpenTry.elapsed() < kReopenMs) || !openLine()))
        return false;
    if (!m_appliedValid) {
        QString warning;
        if (!m_line.apply(m_login.line, error, warning)) {
            logLimited(QStringLiteral("line settings"), QStringLiteral("serial line %1: cannot set %2 baud: %3")
                                                            .arg(m_line.path())
                                                            .arg(m_login.line.baud)
                                                            .arg(error));
            return false;
        }
        if (!warning.isEmpty() && warning != m_lineWarning)
            log(QStringLiteral("serial line %1: %2").arg(m_line.path(), warning));
        m_lineWarning = warning;
        m_appliedValid = true;
    }
    return true;
}

void CommServer::handleRequest(const QByteArray &line)
{
    QByteArray frame;
    if (!lineprotocol::parseRequest(line, frame)) {
        logLimited(QStringLiteral("unreadable"),
                   QStringLiteral("client %1: unreadable request line (%2 characters)").arg(m_activePeer).arg(line.size()));
        send(lineprotocol::errorLine(QByteArray(), "format"));
        return;
    }
    if (m_options.verbose)
        log(QStringLiteral("client %1 -> %2").arg(m_activePeer, QString::fromLatin1(frame.toHex(' '))));
    m_frame = frame;
    m_attempt = 0;
    m_sentAt.invalidate();
    m_exchanging = true;
    m_idleTimer.stop();
    startAttempt();
}

void CommServer::startAttempt()
{
    ++m_attempt;
    m_reply.clear();
    // A lost line is tried again only kReopenMs after the last try; the
    // request waits for that try, so a client polling a lost line is paced.
    if (!m_line.isOpen() && m_lastOpenTry.isValid() && m_lastOpenTry.elapsed() < kReopenMs) {
        m_reopenTimer.start(int(kReopenMs - m_lastOpenTry.elapsed()));
        return;
    }
    sendAttempt();
}

void CommServer::sendAttempt()
{
    if (!m_exchanging)
        return;
    QString error;
    if (!m_line.isOpen() && !openLine()) {
        finishExchange(lineprotocol::errorLine(m_frame, "NoLine"));
        return;
    }
    if (!ensureLine()) {
        finishExchange(lineprotocol::errorLine(m_frame, "NoLine"));
        return;
    }
    m_line.discardInput();
    if (!m_line.write(m_frame, 1000 + wireMs(m_frame.size()), error)) {
        log(QStringLiteral("serial line %1: write failed: %2").arg(m_line.path(), error));
        m_line.close();
        m_lineDown = true;
        m_lastOpenTry.start();
        finishExchange(lineprotocol::errorLine(m_frame, "NoLine"));
        return;
    }
    m_sentAt.start();
    armReplyTimer();
}

// The reply may take the request's wire time, the time-out, and the wire
// time of every byte that has arrived plus the next one.
void CommServer::armReplyTimer()
{
    const qint64 limit = wireMs(m_frame.size()) + m_login.timeoutMs + wireMs(m_reply.size() + 1);
    m_replyTimer.start(int(qMax<qint64>(0, limit - m_sentAt.elapsed())));
}

void CommServer::onLineData(const QByteArray &bytes)
{
    if (m_settling) {
        m_settleDropped += bytes.size();
        onSettleData();
        return;
    }
    if (!m_exchanging) {
        if (m_options.verbose)
            log(QStringLiteral("dropped %1 bytes nobody asked for").arg(bytes.size()));
        return;
    }
    for (char c : bytes) {
        // NUL bytes never belong to a reply (line turn-around noise), as
        // on the tool's own serial port, which drops them too.
        if (c == 0 || (m_reply.isEmpty() && c != STX))
            continue;  // noise, or the echo of our own request on a two-wire bus
        m_reply.append(c);
        // Complete: ETX (never at the address position) and one byte after it.
        const int n = m_reply.size();
        if (n >= 4 && m_reply[n - 2] == ETX) {
            if (!lineprotocol::replyAnswers(m_frame, m_reply)) {
                logLimited(QStringLiteral("mismatch"),
                           QStringLiteral("client %1: dropped a reply that answers another request").arg(m_activePeer));
                m_reply.clear();
                continue;
            }
            m_replyTimer.stop();
            if (m_options.verbose)
                log(QStringLiteral("client %1 <- %2").arg(m_activePeer, QString::fromLatin1(m_reply.toHex(' '))));
            finishExchange(lineprotocol::answerLine(m_frame, m_reply));
            return;
        }
    }
    armReplyTimer();
}

void CommServer::onReplyTimeout()
{
    if (!m_exchanging)
        return;
    if (m_attempt < m_login.attempts) {
        if (m_options.verbose)
            log(QStringLiteral("client %1: no complete reply, attempt %2 of %3").arg(m_activePeer).arg(m_attempt + 1).arg(m_login.attempts));
        startAttempt();
        return;
    }
    // A reply may still be on its way: the line settles before the next
    // request, so that it cannot pass for that request's answer.
    const qint64 lateWindow = qMax<qint64>(m_options.settleMs, wireMs(kShortReplyBytes) + kSettleMarginMs);
    if (m_reply.isEmpty()) {
        logLimited(QStringLiteral("no answer"), QStringLiteral("client %1: the device did not answer (%2 attempts)")
                                                    .arg(m_activePeer)
                                                    .arg(m_attempt));
        finishExchange(lineprotocol::errorLine(m_frame, "TimeOut"), lateWindow);
    } else {
        logLimited(QStringLiteral("incomplete"),
                   QStringLiteral("client %1: incomplete reply of %2 bytes").arg(m_activePeer).arg(m_reply.size()));
        finishExchange(lineprotocol::answerLine(m_frame, m_reply), lateWindow);
    }
}

void CommServer::finishExchange(const QByteArray &answer, qint64 settleMs)
{
    m_replyTimer.stop();
    m_reopenTimer.stop();
    m_exchanging = false;
    send(answer);
    if (m_active && m_options.idleTimeoutS > 0)
        m_idleTimer.start(m_options.idleTimeoutS * 1000);
    if (settleMs > 0)
        settle(settleMs);
    else
        processLines();
}

// Drops what the line delivers until it has been quiet for `ms`: a reply
// that comes meanwhile starts the quiet time again, up to a bound of twice
// that plus the longest reply's wire time.
void CommServer::settle(qint64 ms)
{
    m_settling = true;
    m_settleQuietMs = ms;
    m_settleDropped = 0;
    m_settleStart.start();
    m_settleCapMs = 2 * ms + wireMs(kLongestReplyBytes) + kSettleMarginMs;
    m_settleTimer.start(int(ms));
}

void CommServer::onSettleData()
{
    const qint64 left = m_settleCapMs - m_settleStart.elapsed();
    if (left > 0)
        m_settleTimer.start(int(qMin(left, m_settleQuietMs)));
}

void CommServer::endSettle()
{
    m_settling = false;
    m_line.discardInput();
    if (m_settleDropped > 0)
        logLimited(QStringLiteral("late reply"),
                   QStringLiteral("dropped %1 bytes that came after a time-out").arg(m_settleDropped));
    if (m_active)
        processLines();
    else
        activateNext();
}

// Written at once: when the client ends its side, Qt's socket drops what
// it still holds. From then on (even before onActiveDisconnected() has
// looked at why the socket closed) answers go out through m_owed.
void CommServer::send(const QByteArray &line)
{
    if (!m_active)
        return;
    if (m_draining || m_active->state() != QAbstractSocket::ConnectedState) {
        m_owed->write(line);
        return;
    }
    m_active->write(line);
    m_active->flush();
}

void CommServer::dropActive(const QString &why)
{
    if (!m_active)
        return;
    logLimited(QStringLiteral("dropped"), QStringLiteral("client %1 dropped: %2").arg(m_activePeer, why));
    QTcpSocket *socket = releaseActive();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();  // sends what is still buffered, then closes
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
    activateNext();
}

// A client that ended only its sending side (a script's "send, then wait
// for the answer") still gets the answers to every line it sent, the one
// under way included; one whose connection broke, or that is owed nothing,
// is gone.
void CommServer::onActiveDisconnected()
{
    if (!m_active)
        return;
    const bool owed =
        m_exchanging || m_owed->bytesToWrite() > 0 || m_buffer.contains('\n') || m_active->canReadLine();
    if (owed && m_owed->clientHalfClosed()) {
        logLimited(QStringLiteral("half-closed"), QStringLiteral("client %1 ended its sending side%2; its answers still go out")
                .arg(m_activePeer, m_exchanging ? QStringLiteral(" during a request") : QString()));
        m_draining = true;
        processLines();
        return;
    }
    logLimited(QStringLiteral("disconnected"), QStringLiteral("client %1 disconnected%2")
            .arg(m_activePeer, m_exchanging ? QStringLiteral(" during a request") : QString()));
    releaseActive()->deleteLater();
    activateNext();
}

void CommServer::finishDrained()
{
    logLimited(QStringLiteral("answered"), QStringLiteral("client %1 answered and closed").arg(m_activePeer));
    releaseActive()->deleteLater();
    activateNext();
}

// Ends the active client's turn. When it leaves in the middle of an
// exchange the request may still be leaving and the device may answer: the
// line settles for the rest of the request's wire time and a reply's, so
// that the next client never gets that reply.
QTcpSocket *CommServer::releaseActive()
{
    QTcpSocket *socket = m_active;
    disconnect(socket, nullptr, this, nullptr);
    m_active = nullptr;
    m_idleTimer.stop();
    // A client that ended its side gets what is still owed to it, then the
    // end of ours; otherwise the duplicate just goes, and Qt's socket closes
    // the connection.
    if (m_draining)
        m_owed->finish();
    else
        delete m_owed;
    m_owed = nullptr;
    m_draining = false;
    if (m_exchanging) {
        const bool sent = m_sentAt.isValid() && !m_reopenTimer.isActive();
        m_replyTimer.stop();
        m_reopenTimer.stop();
        m_exchanging = false;
        if (sent)
            settle(qMax<qint64>(0, wireMs(m_frame.size()) - m_sentAt.elapsed())
                   + qMax<qint64>(m_options.settleMs, wireMs(kShortReplyBytes) + kSettleMarginMs));
    } else if (!m_settling) {
        m_line.discardInput();
    }
    return socket;
}
