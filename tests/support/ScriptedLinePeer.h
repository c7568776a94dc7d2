#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

// A comm server stand-in on 127.0.0.1 that answers each line it receives
// (ended by CR LF) with the next reply of its script, word for word. It
// runs in a thread of its own, so that a client blocking in waitFor...()
// on the test's thread still gets its answers.
class ScriptedLinePeer {
public:
    struct Reply {
        QByteArray bytes;           // sent as they are: CR LF included where wanted
        bool closeAfter = false;    // drop the connection once they are sent
    };

    ScriptedLinePeer();
    ~ScriptedLinePeer();
    ScriptedLinePeer(const ScriptedLinePeer &) = delete;
    ScriptedLinePeer &operator=(const ScriptedLinePeer &) = delete;

    quint16 port() const { return m_port; }

    // Replies are used in order across all connections; once they run out
    // the peer stays silent.
    void setScript(const QList<Reply> &replies);
    // Shorthand: each text is one reply line, CR LF appended.
    void setLines(const QList<QByteArray> &lines);
    QList<QByteArray> receivedLines() const;
    int connectionCount() const;
    // Connections the peer still sees open.
    int openConnectionCount() const;

private:
    class Worker;
    friend class Worker;

    mutable QMutex m_mutex;
    QList<Reply> m_script;
    QList<QByteArray> m_received;
    int m_connections = 0;
    int m_open = 0;
    quint16 m_port = 0;
    QSemaphore m_ready;
    QThread m_thread;
};
