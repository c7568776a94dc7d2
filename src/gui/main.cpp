#include "common/AppInfo.h"
#include "window/ShutdownSignals.h"
#include "window/StartupProbe.h"
#include "settings/ZavError.h"
#include "window/FormConfigZudured.h"
#include "common/UiServices.h"
#include "zudured_version.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // Answered before any window or settings file is touched.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zudured %s\n", ZUDURED_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: zudured [-c SETTINGS-FILE]\n"
                        "The ZAV display's configuration and monitoring tool. Without -c the settings are\n"
                        "~/Documents/VARTO Vazidariva/Zudured/zudured.cli; a bare file name lies in that folder.\n");
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zudured"));
    QApplication::setApplicationVersion(QStringLiteral(ZUDURED_VERSION));
    // Tray mode hides the only window; the program ends through "Exit".
    QApplication::setQuitOnLastWindowClosed(false);

    WidgetUi ui;
    TFormConfigZudured form(ui, QCoreApplication::arguments());
    // From here on a signal ends the program the orderly way, even while
    // start-up waits for the display in tray mode.
    ShutdownSignals shutdownSignals;
    QObject::connect(&shutdownSignals, &ShutdownSignals::requested, &form, &TFormConfigZudured::ShutdownOnSignal);
    try {
        form.FormCreate();
    } catch (const ZavError &error) {
        ui.showError(error.text());
        return 1;
    }
    if (form.Link.ShuttingDown())    // ended during start-up
        return 0;
    form.followSessionEnd(app);
    installStartupProbe();
    return app.exec();
}
