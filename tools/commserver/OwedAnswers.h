#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

// The answers still owed to a client that has ended its sending side
// (shutdown(SHUT_WR), as `socat -t` does) while its lines are being served.
// Qt's socket closes itself at the end of the client's input, so they go out
// through a duplicate of the socket's descriptor, taken while the connection
// was whole.
class OwedAnswers : public QObject {
    Q_OBJECT
public:
    // Duplicates the descriptor; isValid() is false when that failed.
    OwedAnswers(qintptr descriptor, QObject *parent);
    ~OwedAnswers() override;

    bool isValid() const { return m_fd >= 0; }
    // The client ended its sending side and the connection still carries
    // our answers (as opposed to one that was reset).
    bool clientHalfClosed() const;
    // Queues the bytes and writes what the connection takes now.
    void write(const QByteArray &bytes);
    qint64 bytesToWrite() const { return m_pending.size(); }
    // A write failed: the client is gone for good.
    bool failed() const { return m_failed; }
    // Writes what is left (for a bounded time), ends our side, closes the
    // duplicate and deletes itself.
    void finish();

Q_SIGNALS:
    // Queued bytes went out after the connection had held them back.
    void bytesWritten();

private:
    void writePending();
    void onWritable();
    void endConnection();

    int m_fd = -1;
    QByteArray m_pending;
    bool m_failed = false;
    bool m_finishing = false;
    QSocketNotifier *m_notifier = nullptr;
};
