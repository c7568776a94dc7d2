#pragma once

#include "LineProtocol.h"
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
        int maxQueued = 16;
        bool verbose = false;
    };

    explicit CommServer(const Options &options, QObject *parent = nullptr);
    ~CommServer() override;

    // Opens the serial line and starts listening; false with the reason.
    bool start(QString &error);
    QString listenAddress() const;

private:
    void onNewConnection();
    void onQueuedDisconnected(QTcpSocket *socket);
    void activateNext();
    void onActiveData();
    void onActiveDisconnected();
    void processLines();
    void handleLogin(const QByteArray &line);
    void handleRequest(const QByteArray &line);
    void startAttempt();
    void armReplyTimer();
    void onLineData(const QByteArray &bytes);
    void onReplyTimeout();
    void finishExchange(const QByteArray &answer);
    void send(const QByteArray &line);
    void dropActive(const QString &why);
    QTcpSocket *releaseActive();
    void endDrain();
    bool ensureLine();
    int wireMs(int bytes) const;
    QString peerOf(QTcpSocket *socket) const;
    void log(const QString &text) const;

    Options m_options;
    QTcpServer m_server;
    SerialLine m_line;
    bool m_appliedValid = false;
    QString m_lineWarning;       // said once, not at every login

    QTcpSocket *m_active = nullptr;
    QString m_activePeer;
    QByteArray m_buffer;
    bool m_loggedIn = false;
    lineprotocol::Login m_login;
    QTimer m_idleTimer;
    std::deque<QTcpSocket *> m_queue;

    // The exchange in progress.
    bool m_exchanging = false;
    bool m_draining = false;     // the client left; its reply is still awaited
    QByteArray m_frame;
    QByteArray m_reply;
    int m_attempt = 0;
    QElapsedTimer m_sentAt;
    QTimer m_replyTimer;
};
