#include "CommServer.h"

#include <QTcpSocket>

#include <cstdio>

namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
// What a waiting client may pile up before TCP holds it back.
constexpr qint64 kSocketBuffer = 64 * 1024;

} // namespace

CommServer::CommServer(const Options &options, QObject *parent)
    : QObject(parent), m_options(options), m_line(options.serialPath)
{
    connect(&m_server, &QTcpServer::newConnection, this, &CommServer::onNewConnection);
    connect(&m_line, &SerialLine::received, this, &CommServer::onLineData);
    connect(&m_line, &SerialLine::lost, this, [this](const QString &reason) {
        log(QStringLiteral("serial line %1 lost: %2").arg(m_line.path(), reason));
        m_appliedValid = false;
    });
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
            log(QStringLiteral("client %1 connected").arg(peer));
            m_queue.push_back(socket);
            activateNext();
        } else if (int(m_queue.size()) >= m_options.maxQueued) {
            log(QStringLiteral("client %1 refused: %2 clients already wait").arg(peer).arg(m_queue.size()));
            socket->abort();
            socket->deleteLater();
        } else {
            log(QStringLiteral("client %1 connected, waits for %2").arg(peer, m_activePeer));
            m_queue.push_back(socket);
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onQueuedDisconnected(socket); });
        }
    }
}

void CommServer::onQueuedDisconnected(QTcpSocket *socket)
{
    const auto it = std::find(m_queue.begin(), m_queue.end(), socket);
    if (it == m_queue.end())
        return;
    log(QStringLiteral("client %1 left while waiting").arg(peerOf(socket)));
    m_queue.erase(it);
    socket->deleteLater();
}

void CommServer::activateNext()
{
    while (!m_active && !m_draining && !m_queue.empty()) {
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
        connect(socket, &QTcpSocket::readyRead, this, &CommServer::onActiveData);
        connect(socket, &QTcpSocket::disconnected, this, &CommServer::onActiveDisconnected);
        if (m_options.idleTimeoutS > 0)
            m_idleTimer.start(m_options.idleTimeoutS * 1000);
        processLines();
    }
}

void CommServer::onActiveData()
{
    if (m_options.idleTimeoutS > 0 && !m_exchanging)
        m_idleTimer.start(m_options.idleTimeoutS * 1000);
    processLines();
}

// Lines are taken from the socket only between exchanges; meanwhile the
// socket's bounded buffer and TCP hold the client back.
void CommServer::processLines()
{
    while (m_active && !m_exchanging) {
        m_buffer += m_active->readAll();
        QByteArray line;
        const lineprotocol::LineTake take = lineprotocol::takeLine(m_buffer, line);
        if (take == lineprotocol::LineTake::TooLong) {
            dropActive(QStringLiteral("line longer than %1 characters").arg(lineprotocol::MaxLineLength));
            return;
        }
        if (take == lineprotocol::LineTake::Incomplete)
            return;
        if (!m_loggedIn || line.startsWith("USER="))
            handleLogin(line);
        else
            handleRequest(line);
    }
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
            log(QStringLiteral("client %1 logged in: %2 baud, %3 data bits, parity %4, %5 stop bits, time-out %6 ms, %7 attempts")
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
    log(QStringLiteral("client %1: login refused: %2").arg(m_activePeer, error));
    send(lineprotocol::loginRefused(error));
    dropActive(QStringLiteral("bad login"));
}

// Opens the line again if it went away and applies the client's settings;
// false when the line cannot be used now.
bool CommServer::ensureLine()
{
    QString error;
    if (!m_line.isOpen()) {
        if (!m_line.open(error)) {
            log(QStringLiteral("serial line %1 cannot be opened: %2").arg(m_line.path(), error));
            return false;
        }
        log(QStringLiteral("serial line %1 open again").arg(m_line.path()));
    }
    if (!m_appliedValid) {
        QString warning;
        if (!m_line.apply(m_login.line, error, warning)) {
            log(QStringLiteral("serial line %1: cannot set %2 baud: %3").arg(m_line.path()).arg(m_login.line.baud).arg(error));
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
        log(QStringLiteral("client %1: unreadable request line (%2 characters)").arg(m_activePeer).arg(line.size()));
        send(lineprotocol::errorLine(QByteArray(), "format"));
        return;
    }
    if (m_options.verbose)
        log(QStringLiteral("client %1 -> %2").arg(m_activePeer, QString::fromLatin1(frame.toHex(' '))));
    m_frame = frame;
    m_attempt = 0;
    m_exchanging = true;
    m_idleTimer.stop();
    startAttempt();
}

void CommServer::startAttempt()
{
    ++m_attempt;
    m_reply.clear();
    QString error;
    if (!ensureLine()) {
        finishExchange(lineprotocol::errorLine(m_frame, "NoLine"));
        return;
    }
    m_line.discardInput();
    if (!m_line.write(m_frame, 1000 + wireMs(m_frame.size()), error)) {
        log(QStringLiteral("serial line %1: write failed: %2").arg(m_line.path(), error));
        m_line.close();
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
            m_replyTimer.stop();
            if (m_draining) {
                endDrain();
                return;
            }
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
    if (m_draining) {
        endDrain();
        return;
    }
    if (m_attempt < m_login.attempts) {
        if (m_options.verbose)
            log(QStringLiteral("client %1: no complete reply, attempt %2 of %3").arg(m_activePeer).arg(m_attempt + 1).arg(m_login.attempts));
        startAttempt();
        return;
    }
    if (m_reply.isEmpty()) {
        log(QStringLiteral("client %1: the device did not answer (%2 attempts)").arg(m_activePeer).arg(m_attempt));
        finishExchange(lineprotocol::errorLine(m_frame, "TimeOut"));
    } else {
        log(QStringLiteral("client %1: incomplete reply of %2 bytes").arg(m_activePeer).arg(m_reply.size()));
        finishExchange(lineprotocol::answerLine(m_frame, m_reply));
    }
}

void CommServer::finishExchange(const QByteArray &answer)
{
    m_replyTimer.stop();
    m_exchanging = false;
    send(answer);
    if (m_active && m_options.idleTimeoutS > 0)
        m_idleTimer.start(m_options.idleTimeoutS * 1000);
    processLines();
}

void CommServer::send(const QByteArray &line)
{
    if (m_active)
        m_active->write(line);
}

void CommServer::dropActive(const QString &why)
{
    if (!m_active)
        return;
    log(QStringLiteral("client %1 dropped: %2").arg(m_activePeer, why));
    QTcpSocket *socket = releaseActive();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();  // sends what is still buffered, then closes
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
    activateNext();
}

void CommServer::onActiveDisconnected()
{
    if (!m_active)
        return;
    log(QStringLiteral("client %1 disconnected%2")
            .arg(m_activePeer, m_exchanging ? QStringLiteral(" during a request") : QString()));
    releaseActive()->deleteLater();
    activateNext();
}

// Ends the active client's turn. When it leaves in the middle of an
// exchange the device may still be answering: the line is drained until that
// reply or its time-out, so that the next client never gets it.
QTcpSocket *CommServer::releaseActive()
{
    QTcpSocket *socket = m_active;
    disconnect(socket, nullptr, this, nullptr);
    m_active = nullptr;
    m_idleTimer.stop();
    m_draining = m_exchanging;
    if (!m_draining)
        m_line.discardInput();
    return socket;
}

void CommServer::endDrain()
{
    m_replyTimer.stop();
    m_exchanging = false;
    m_draining = false;
    m_line.discardInput();
    activateNext();
}
