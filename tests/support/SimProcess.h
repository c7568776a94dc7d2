#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// A real zav-sim process for tests: started with the given arguments, its
// pseudo-terminal path read from the first line of its output, stopped
// with SIGTERM when the object goes (or on stop()).
class SimProcess {
public:
    explicit SimProcess(const QStringList &arguments = {});
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    static QString program();

    // False, with error(), when the program did not start or printed no path within 10 s.
    bool start();
    // SIGTERM and wait (SIGKILL after 5 s); true when it ended cleanly with exit code 0.
    bool stop();

    QString ptyPath() const { return m_path; }
    QString error() const { return m_error; }
    // Everything it wrote to standard error so far.
    QByteArray standardError();
    QProcess &process() { return m_process; }

private:
    QStringList m_arguments;
    QProcess m_process;
    QString m_path;
    QString m_error;
    QByteArray m_stderr;
};
