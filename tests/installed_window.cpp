// Run from an installed tree (copied into its bin/, with the installed
// private folder first on LD_LIBRARY_PATH) by check-install.sh: the main
// window opens "Help" and "Trends" as the installed program would, the
// manual from the installed data folder and the Trends library from beside
// the installed core library. Prints what it found; exit 0 when both open.
#include "ControllerFixture.h"
#include "dialogs/HelpWindow.h"
#include "plugins/PluginLoading.h"

#include <QAction>
#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {
int failed(const QString &text)
{
    std::fprintf(stderr, "installed_window: %s\n", qPrintable(text));
    return 1;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2)
        return failed(QStringLiteral("usage: installed_window PRIVATE-FOLDER"));
    const QString privateFolder = QDir(QString::fromLocal8Bit(argv[1])).canonicalPath();
    if (plugins::coreFolder() != privateFolder)
        return failed(QStringLiteral("the core library was loaded from %1, not from %2").arg(plugins::coreFolder(), privateFolder));

    ControllerFixture f;
    if (!f.start())
        return failed(QStringLiteral("the window did not start: ") + f.startError);
    f.form->MHelp1->trigger();
    const THelpWindow *help = f.form->findChild<THelpWindow *>();
    if (!help || !help->isVisible())
        return failed(QStringLiteral("Help did not open: ") + f.ui.errors.join(QStringLiteral("; ")));
    std::printf("help: %s\n", qPrintable(help->ManualPath()));

    f.form->MTrends->trigger();
    const QWidget *trends = nullptr;
    for (const QWidget *child : f.form->findChildren<QWidget *>())
        if (QLatin1String(child->metaObject()->className()) == QLatin1String("TrendsWindow"))
            trends = child;
    if (!trends)
        return failed(QStringLiteral("Trends did not open: ") + f.ui.errors.join(QStringLiteral("; ")));
    std::printf("trends: %s/libzudured_trends.so\n", qPrintable(plugins::coreFolder()));
    f.close();
    return 0;
}
