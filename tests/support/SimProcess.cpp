/*
 * Starts the simulator and takes it as ready once a whole line of output can be read; that line,
 * trimmed, becomes the terminal path.
 */
#include "SimProcess.h"

SimProcess::SimProcess(const QStringList &arguments)
    : ChildProcess(QStringLiteral("zav-sim"), program(), arguments)
{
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
    if (!launch([this] { return process().canReadLine(); }, QStringLiteral("printed no path")))
        return false;
    m_path = QString::fromLocal8Bit(process().readLine()).trimmed();
    return true;
}
