#pragma once

#include "LineProtocol.h"
#include "LogLimiter.h"
#include "OwedAnswers.h"
#include "SerialLine.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <deque>

class QTcpSocket;

// Owns the serial line and lends it to one TCP client at a time; the others
// wait in a queue. A client logs in (the login line sets up the line), then
// sends one request line per frame and gets one answer line back.
class CommServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString serialPath;
        QHostAddress address = QHostAddress::LocalHost;
        quint16 port = 9099;
        int customBaud = 0;
        int idleTimeoutS = 60;   // 0: never
        int maxQueued = 16;      // clients waiting for the line; more are refused
        int settleMs = 250;      // quiet time the line needs after a time-out
        bool verbose = false;
    };

    explicit CommServer(const Options &options, QObject *parent = nullptr);
    ~CommServer() override;

    // Opens the serial line and starts listening; false with the reason.
    bool start(QString &error);
    QString listenAddress() const;

private:
    void onNewConnection();
    void refuseBusy(QTcpSocket *socket);
    void onQueuedDisconnected(QTcpSocket *socket);
    void activateNext();
    void onActiveData();
    void onActiveDisconnected();
    void processLines();
    // The active client's answers not yet taken by the connection.
    qint64 unsentOutput() const;
    // A client that ended its sending side has had all its lines answered.
    void finishDrained();
    void handleLogin(const QByteArray &line);
    void handleRequest(const QByteArray &line);
    void startAttempt();
    void sendAttempt();
    void armReplyTimer();
    void onLineData(const QByteArray &bytes);
    void onReplyTimeout();
    // settleMs: how long the line settles before the next request.
    void finishExchange(const QByteArray &answer, qint64 settleMs = 0);
    void send(const QByteArray &line);
    void dropActive(const QString &why);
    QTcpSocket *releaseActive();
    void settle(qint64 ms);
    void onSettleData();
    void endSettle();
    bool ensureLine();
    bool openLine();
    int wireMs(int bytes) const;
    QString peerOf(QTcpSocket *socket) const;
    void log(const QString &text) const;
    // Logs at most one line of this kind per interval (see LogLimiter).
    void logLimited(const QString &kind, const QString &text);

    Options m_options;
    QTcpServer m_server;
    SerialLine m_line;
    bool m_appliedValid = false;
    QString m_lineWarning;       // said once, not at every login

    QTcpSocket *m_active = nullptr;
    QString m_activePeer;
    QByteArray m_buffer;
    bool m_loggedIn = false;
    // The way out for the active client's answers once it has ended its
    // sending side; m_draining then, until its lines are all answered.
    OwedAnswers *m_owed = nullptr;
    bool m_draining = false;
    lineprotocol::Login m_login;
    QTimer m_idleTimer;
    std::deque<QTcpSocket *> m_queue;

    LogLimiter m_logLimiter;

    // The line after a loss: opened again at most every kReopenMs.
    bool m_lineDown = false;
    QElapsedTimer m_lastOpenTry;
    QTimer m_reopenTimer;

    // The exchange in progress.
    bool m_exchanging = false;
    QByteArray m_frame;
    QByteArray m_reply;
    int m_attempt = 0;
    QElapsedTimer m_sentAt;
    QTimer m_replyTimer;

    // After a time-out, or when a client left mid-request, the line is left
    // to settle: what it delivers then answers no one and is dropped.
    bool m_settling = false;
    QElapsedTimer m_settleStart;
    qint64 m_settleCapMs = 0;
    qint64 m_settleQuietMs = 0;
    qint64 m_settleDropped = 0;
    QTimer m_settleTimer;
};
