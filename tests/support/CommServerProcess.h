#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// A real zudured-commserver process for tests, serving the given serial
// line (usually a SimProcess's pty) on a free port of 127.0.0.1 unless the
// extra arguments name a --listen address. Stopped with SIGTERM when the
// object goes (or on stop()).
class CommServerProcess {
public:
    explicit CommServerProcess(const QString &serialPath, const QStringList &extraArguments = {});
    ~CommServerProcess();
    CommServerProcess(const CommServerProcess &) = delete;
    CommServerProcess &operator=(const CommServerProcess &) = delete;

    static QString program();

    // False, with error(), when it did not start listening within 10 s.
    bool start();
    // SIGTERM and wait (SIGKILL after 5 s); true when it ended with exit code 0.
    bool stop();

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    QString error() const { return m_error; }
    // Everything it logged so far.
    QByteArray standardError();
    QProcess &process() { return m_process; }

private:
    QStringList m_arguments;
    QProcess m_process;
    QString m_host;
    quint16 m_port = 0;
    QString m_error;
    QByteArray m_stderr;
};
