#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// A built program run by a test: started with its arguments, stopped with
// SIGTERM when the object goes (or on stop()).
class ChildProcess {
public:
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // SIGTERM and wait (SIGKILL after 5 s); true when it ended cleanly with exit code 0.
    bool stop();

    QString error() const { return m_error; }
    // Everything it wrote to standard error so far.
    QByteArray standardError();
    QProcess &process() { return m_process; }

protected:
    // name: how errors call the program; program: its path, empty when it was not built.
    ChildProcess(const QString &name, const QString &program, const QStringList &arguments);

    // Starts the program and polls ready() as output comes, for up to 10 s.
    // False, with error() saying what happened (notReady and its output when
    // ready() never held), when it did not start or did not get ready.
    bool launch(const std::function<bool()> &ready, const QString &notReady);

    QStringList m_arguments;

private:
    QString m_name;
    QString m_program;
    QProcess m_process;
    QString m_error;
    QByteArray m_stderr;
};
