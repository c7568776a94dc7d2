/*
 * Starts the program with its own HOME and settings file, and takes the appearance of [Content] in
 * that file as the sign that it is ready.
 */
#include "ToolProcess.h"

#include <QFile>
#include <QProcessEnvironment>

ToolProcess::ToolProcess(const QString &home, const QString &settingsPath)
    : ChildProcess(QStringLiteral("zudured"), program(), {QStringLiteral("-c") + settingsPath})
    , m_settingsPath(settingsPath)
{
    // The rest of the environment is inherited; just these two variables are replaced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process().setProcessEnvironment(environment);
}

QString ToolProcess::program()
{
#ifdef ZUDURED_PATH
    return QStringLiteral(ZUDURED_PATH);
#else
    return QString();
#endif
}

bool ToolProcess::start()
{
    // Start-up adds the sections a partial settings file lacks; by then the
    // program's signal handling is in place.
    return launch(
        [this] {
            QFile file(m_settingsPath);
            // A file that cannot be opened counts as not yet complete.
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("[Content]");
        },
        QStringLiteral("did not complete its settings file"));
}
