// Starts the main window for real with a given settings file, runs the
// steps named on the command line and saves the window as a PNG file.
#include "app/ZavError.h"
#include "ui/FormConfigZudured.h"
#include "ui/UiServices.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Saves a picture of the main window."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("settings"), QStringLiteral("Settings file."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("PNG file to write."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("params"), QStringLiteral("Turn the Params view on.")});
    parser.addOption({QStringLiteral("status"), QStringLiteral("Turn the Status view on.")});
    parser.addOption({QStringLiteral("action"),
                      QStringLiteral("Trigger the menu entry of this object name first (repeatable)."),
                      QStringLiteral("name")});
    parser.process(app);

    WidgetUi ui;
    TFormConfigZudured form(ui, {app.applicationFilePath(), QStringLiteral("-c") + parser.value(QStringLiteral("settings"))});
    try {
        form.FormCreate();
    } catch (const ZavError &error) {
        qCritical("%s", qPrintable(error.text()));
        return 1;
    }
    for (const QString &name : parser.values(QStringLiteral("action"))) {
        if (auto *action = form.findChild<QAction *>(name))
            action->trigger();
        else
            qWarning("no menu entry named %s", qPrintable(name));
    }
    if (parser.isSet(QStringLiteral("params")))
        form.MSettingClick();
    if (parser.isSet(QStringLiteral("status")))
        form.MStatusClick();

    int status = 0;
    QTimer::singleShot(500, &form, [&] {
        if (!form.grab().save(parser.value(QStringLiteral("out"))))
            status = 1;
        app.exit(status);
    });
    app.exec();
    return status;
}
