/*
 * Runs a helper program for a test: launch starts it and polls ready(), stop ends it with SIGTERM
 * and kills it after 5 seconds. The destructor calls stop, so the child does not outlive its
 * object. A failed launch leaves its reason in m_error.
 */
#include "ChildProcess.h"

#include <QDeadlineTimer>

#include <signal.h>

ChildProcess::ChildProcess(const QString &name, const QString &program, const QStringList &arguments)
    : m_arguments(arguments), m_name(name), m_program(program)
{
}

ChildProcess::~ChildProcess()
{
    stop();
}

bool ChildProcess::launch(const std::function<bool()> &ready, const QString &notReady)
{
    if (m_program.isEmpty()) {
        m_error = m_name + QStringLiteral(" was not built");
        return false;
    }
    m_process.start(m_program, m_arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(10000);
    while (!ready()) {
        if (deadline.hasExpired() || m_process.state() != QProcess::Running) {
            m_error = m_name + QLatin1Char(' ') + notReady + QStringLiteral(": ") + QString::fromLocal8Bit(standardError());
            return false;
        }
        // Waits at most 100 ms at a time, so that ready() is asked again even if the child prints
        // nothing.
        m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
    }
    return true;
}

bool ChildProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        // A child that had to be killed counts as a failed stop.
        return false;
    }
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

// Collects the output: each call returns everything read so far, not just the new part.
QByteArray ChildProcess::standardError()
{
    m_stderr += m_process.readAllStandardError();
    return m_stderr;
}
