#include "SimProcess.h"

#include <QDeadlineTimer>

#include <signal.h>

SimProcess::SimProcess(const QStringList &arguments) : m_arguments(arguments)
{
}

SimProcess::~SimProcess()
{
    stop();
}

QString SimProcess::program()
{
#ifdef ZAV_SIM_PATH
    return QStringLiteral(ZAV_SIM_PATH);
#else
    return QString();
#endif
}

bool SimProcess::start()
{
    if (program().isEmpty()) {
        m_error = QStringLiteral("zav-sim was not built");
        return false;
    }
    m_process.start(program(), m_arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(10000);
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("zav-sim printed no path: ") + QString::fromLocal8Bit(standardError());
            return false;
        }
        m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
    }
    m_path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    return true;
}

bool SimProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return false;
    }
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

QByteArray SimProcess::standardError()
{
    m_stderr += m_process.readAllStandardError();
    return m_stderr;
}
