#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a log-out, a kill, Ctrl+C) into a Qt
// signal that the event loop delivers, so the orderly shutdown runs on the
// user-interface thread and never inside the signal handler. Only the
// handler's write to a socket pair happens at signal time.
class ShutdownSignals : public QObject {
    Q_OBJECT
public:
    explicit ShutdownSignals(QObject *parent = nullptr);
    ~ShutdownSignals() override;

Q_SIGNALS:
    void requested();

private:
    QSocketNotifier *m_notifier = nullptr;
};
