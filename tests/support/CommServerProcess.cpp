/*
 * Starts the server program on a serial line and learns the host and port it listens on from the
 * line it prints to standard error.
 */
#include "CommServerProcess.h"

#include <QRegularExpression>

CommServerProcess::CommServerProcess(const QString &serialPath, const QStringList &extraArguments)
    : ChildProcess(QStringLiteral("zudured-commserver"), program(), {QStringLiteral("--serial"), serialPath})
{
    // Port 0 lets the system pick a free port, so the real number is known once start() has read
    // it.
    if (!extraArguments.contains(QStringLiteral("--listen")))
        m_arguments << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0");
    m_arguments << extraArguments;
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
    // It announces "serving <line> on <host>:<port>" once it listens.
    static const QRegularExpression serving(QStringLiteral(" on \\[?([^\\]\\s]+)\\]?:(\\d+)\\n"));
    return launch(
        [this] {
            // The text so far is matched afresh at each poll; the newline in the pattern keeps a
            // half-written port number from being taken.
            const QRegularExpressionMatch m = serving.match(QString::fromLocal8Bit(standardError()));
            if (!m.hasMatch())
                return false;
            m_host = m.captured(1);
            m_port = quint16(m.captured(2).toUInt());
            return true;
        },
        QStringLiteral("did not start"));
}
