#include "app/AppInfo.h"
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
    try {
        form.FormCreate();
    } catch (const ZavError &error) {
        ui.showError(error.text());
        return 1;
    }
    QObject::connect(&app, &QApplication::aboutToQuit, &form, [&form] { form.close(); });
    installStartupProbe();
    return app.exec();
}
