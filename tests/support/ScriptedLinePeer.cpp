/*
 * Runs a small line server on its own thread and answers from a shared script. Worker lives on
 * m_thread and owns the server, whose sockets go to serve(); each complete line is recorded and
 * takes the next reply from m_script. The test's thread shares the script, received lines and
 * counters through m_mutex, while m_pending is used by the worker alone.
 */
#include "ScriptedLinePeer.h"

#include <QHash>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>

class ScriptedLinePeer::Worker : public QObject {
public:
    explicit Worker(ScriptedLinePeer &peer) : m_peer(peer) {}
    // The sockets go first: their farewell still reaches m_pending.
    ~Worker() override { delete m_server; }

    void start()
    {
        // Created here and not in the constructor, so that the server belongs to the worker's
        // thread.
        m_server = new QTcpServer(this);
        m_server->listen(QHostAddress::LocalHost, 0);
        m_peer.m_port = m_server->serverPort();
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                serve(socket);
        });
        m_peer.m_ready.release();
    }

private:
    void serve(QTcpSocket *socket)
    {
        {
            QMutexLocker lock(&m_peer.m_mutex);
            ++m_peer.m_connections;
            ++m_peer.m_open;
        }
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            {
                QMutexLocker lock(&m_peer.m_mutex);
                --m_peer.m_open;
            }
            m_pending.remove(socket);
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            QByteArray *pending = &m_pending[socket];
            *pending += socket->readAll();
            // One read may hold several lines or part of one: a, CR LF, b, CR LF, c gives the
            // lines a and b and keeps c for the next read.
            for (int end = pending->indexOf("\r\n"); end >= 0; end = pending->indexOf("\r\n")) {
                const QByteArray line = pending->left(end);
                pending->remove(0, end + 2);
                Reply reply;
                bool haveReply = false;
                {
                    QMutexLocker lock(&m_peer.m_mutex);
                    m_peer.m_received << line;
                    if (!m_peer.m_script.isEmpty()) {
                        reply = m_peer.m_script.takeFirst();
                        haveReply = true;
                    }
                }
                if (!haveReply)
                    continue;
                socket->write(reply.bytes);
                if (reply.closeAfter) {
                    // Closing can emit disconnected at once, which removes the entry `pending`
                    // points to, so the loop must not go on.
                    socket->disconnectFromHost();
                    return;
                }
            }
        });
    }

    ScriptedLinePeer &m_peer;
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_pending;   // bytes of a line not yet ended
};

ScriptedLinePeer::ScriptedLinePeer()
{
    auto *worker = new Worker(*this);
    worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::started, worker, [worker] { worker->start(); });
    // The deletion is carried out as the thread finishes, on that thread, where the sockets live.
    QObject::connect(&m_thread, &QThread::finished, worker, &QObject::deleteLater);
    m_thread.start();
    // The worker sets m_port before it releases the semaphore, so port() can read it without a
    // lock.
    m_ready.acquire();
}

ScriptedLinePeer::~ScriptedLinePeer()
{
    // The worker must be done with the mutex and the lists before these members are destroyed.
    m_thread.quit();
    m_thread.wait();
}

void ScriptedLinePeer::setScript(const QList<Reply> &replies)
{
    QMutexLocker lock(&m_mutex);
    m_script = replies;
}

void ScriptedLinePeer::setLines(const QList<QByteArray> &lines)
{
    QList<Reply> replies;
    for (const QByteArray &line : lines)
        replies << Reply{line + "\r\n", false};
    setScript(replies);
}

QList<QByteArray> ScriptedLinePeer::receivedLines() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

int ScriptedLinePeer::connectionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_connections;
}

int ScriptedLinePeer::openConnectionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_open;
}
