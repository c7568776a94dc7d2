// zudured-draw: draws without a display, for reports and scripts.
//   zudured-draw plot --log BASE --from YYYY-MM-DD --to YYYY-MM-DD --out FILE.png|FILE.svg [--size WxH]
//   zudured-draw render --image FILE.bin --text TEXT --out FILE.png [--dot N] [--page P]
#include "DrawCommands.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Drawing needs no screen; an explicit platform choice still wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a session (cron, a service) Qt would warn about the missing
    // runtime folder on stderr; a private one for the run keeps stderr to
    // the program's own errors.
    QTemporaryDir runtimeDir;
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zudured-draw"));

    const QStringList arguments = QApplication::arguments().mid(1);
    const QString command = arguments.value(0);
    if (command == QLatin1String("plot"))
        return runPlot(arguments);
    if (command == QLatin1String("render"))
        return runRender(arguments);
    std::fprintf(stderr, "zudured-draw: unknown command \"%s\" (commands: plot, render)\n", qPrintable(command));
    return ExitUsage;
}
