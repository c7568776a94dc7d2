#include "app/AppInfo.h"
#include "app/ShutdownSignals.h"
#include "app/StartupProbe.h"
#include "app/ZavError.h"
#include "ui/FormConfigZudured.h"
#include "ui/UiServices.h"

#include <QApplication>

int main(int argc, char *argv[])
{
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
    QObject::connect(&app, &QApplication::aboutToQuit, &form, [&form] { form.close(); });
    installStartupProbe();
    return app.exec();
}
