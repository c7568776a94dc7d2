// zudured-draw: draws without a display, for reports and scripts.
//   zudured-draw plot --log BASE --from YYYY-MM-DD --to YYYY-MM-DD --out FILE.png|FILE.svg [--size WxH]
//   zudured-draw render --image FILE.bin --text TEXT --out FILE.png [--dot N] [--page P]
#include "DrawCommands.h"
#include "zudured_version.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {
const char *const kUsage =
    "Usage: zudured-draw COMMAND ...\n"
    "Draws the ZAV display tool's pictures without a screen.\n"
    "\n"
    "  plot --log BASE --from YYYY-MM-DD --to YYYY-MM-DD --out FILE.png|FILE.svg [--size WxH]\n"
    "      the Trends chart of the daily log files BASE_yyyy_MM_dd.log in the range\n"
    "  render --image FILE.bin --text TEXT --out FILE.png [--dot N] [--page P]\n"
    "      TEXT drawn with the character set page P (28) of a BIN image, N x N pixels a dot\n"
    "\n"
    "Example:\n"
    "  zudured-draw plot --log /data/RurarAde.log --from 2024-03-01 --to 2024-03-07 --out week.png\n"
    "\n"
    "Exit codes: 0 done, 2 usage error, 5 file error.\n";
} // namespace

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
    if (command == QLatin1String("--version")) {
        std::printf("zudured-draw %s\n", ZUDURED_VERSION);
        return 0;
    }
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == QLatin1String("plot"))
        return runPlot(arguments);
    if (command == QLatin1String("render"))
        return runRender(arguments);
    std::fprintf(stderr, "zudured-draw: unknown command \"%s\" (commands: plot, render)\n", qPrintable(command));
    return ExitUsage;
}
