#include "CommServerProcess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <signal.h>

CommServerProcess::CommServerProcess(const QString &serialPath, const QStringList &extraArguments)
{
    m_arguments << QStringLiteral("--serial") << serialPath;
    if (!extraArguments.contains(QStringLiteral("--listen")))
        m_arguments << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0");
    m_arguments << extraArguments;
}

CommServerProcess::~CommServerProcess()
{
    stop();
}

QString CommServerProcess::program()
{
#ifdef ZUDURED_COMMSERVER_PATH
    return QStringLiteral(ZUDURED_COMMSERVER_PATH);
#else
    return QString();
#endif
}

bool CommServerProcess::start()
{
    if (program().isEmpty()) {
        m_error = QStringLiteral("zudured-commserver was not built");
        return false;
    }
    m_process.start(program(), m_arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    // It announces "serving <line> on <host>:<port>" once it listens.
    static const QRegularExpression serving(QStringLiteral(" on \\[?([^\\]\\s]+)\\]?:(\\d+)\\n"));
    const QDeadlineTimer deadline(10000);
    for (;;) {
        const QRegularExpressionMatch m = serving.match(QString::fromLocal8Bit(standardError()));
        if (m.hasMatch()) {
            m_host = m.captured(1);
            m_port = quint16(m.captured(2).toUInt());
            return true;
        }
        if (deadline.hasExpired() || m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("zudured-commserver did not start: ") + QString::fromLocal8Bit(standardError());
            return false;
        }
        m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
    }
}

bool CommServerProcess::stop()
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

QByteArray CommServerProcess::standardError()
{
    m_stderr += m_process.readAllStandardError();
    return m_stderr;
}
