// Starts the main window for real with a given settings file, runs the
// steps named on the command line and saves the window as a PNG file;
// optionally also the window with its progress dialog while a step runs.
#include "settings/ZavError.h"
#include "window/FormConfigZudured.h"
#include "common/UiServices.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QPainter>
#include <QProgressDialog>
#include <QTimer>

namespace {
// The main window with the progress dialog over it, as they stand on the
// screen, drawn from the widgets themselves.
QImage windowWithDialog(QWidget &window, QWidget &dialog)
{
    // Both rectangles are in screen coordinates, and their union is the area of the picture.
    // Subtracting its top left corner turns a screen position into one in the image: with the
    // union starting at (100, 80), contents at (104, 110) are drawn at (4, 30).
    const QRect area = window.frameGeometry().united(dialog.frameGeometry());
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // geometry() leaves out the title bar and borders, and so does grab(), so those strips keep
    // the white fill. The dialog is painted after the window because the later picture covers the
    // earlier one.
    painter.drawPixmap(window.geometry().topLeft() - area.topLeft(), window.grab());
    painter.drawPixmap(dialog.geometry().topLeft() - area.topLeft(), dialog.grab());
    return image;
}
} // namespace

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
    parser.addOption({QStringLiteral("progress-out"),
                      QStringLiteral("While the actions run, save the window with its progress dialog here."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("progress-label"),
                      QStringLiteral("Take that picture once the dialog's text holds this."), QStringLiteral("text")});
    parser.process(app);

    WidgetUi ui;
    // The form gets its arguments like a command line: the program path first, then the settings
    // file joined to -c without a space.
    TFormConfigZudured form(ui, {app.applicationFilePath(), QStringLiteral("-c") + parser.value(QStringLiteral("settings"))});
    try {
        form.FormCreate();
    } catch (const ZavError &error) {
        qCritical("%s", qPrintable(error.text()));
        return 1;
    }
    if (parser.isSet(QStringLiteral("params")))
        form.MSettingClick();
    if (parser.isSet(QStringLiteral("status")))
        form.MStatusClick();

    bool progressSaved = false;
    QTimer progressWatch;
    if (parser.isSet(QStringLiteral("progress-out"))) {
        form.show();
        // The timer ticks only while events are handled, so a picture comes about only when a
        // triggered action handles events itself while its dialog is up.
        QObject::connect(&progressWatch, &QTimer::timeout, &form, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QProgressDialog *>(widget);
                // The first picture saved ends the search. A save that fails leaves progressSaved
                // false, so the next tick tries again.
                if (progressSaved || !dialog || !dialog->isVisible()
                    || !dialog->labelText().contains(parser.value(QStringLiteral("progress-label"))))
                    continue;
                progressSaved = windowWithDialog(form, *dialog).save(parser.value(QStringLiteral("progress-out")));
            }
        });
        progressWatch.start(20);
    }
    for (const QString &name : parser.values(QStringLiteral("action"))) {
        // The actions are triggered in the order given. A name that is not found only gives a
        // warning, and the rest still run.
        if (auto *action = form.findChild<QAction *>(name))
            action->trigger();
        else
            qWarning("no menu entry named %s", qPrintable(name));
    }
    progressWatch.stop();
    if (parser.isSet(QStringLiteral("progress-out")) && !progressSaved) {
        qCritical("no progress dialog with that text was seen");
        return 1;
    }
    int status = 0;
    // Half a second in the event loop lets pending layout and painting finish before the grab. A
    // failed save sets status before the loop ends, so main returns 1.
    QTimer::singleShot(500, &form, [&] {
        if (!form.grab().save(parser.value(QStringLiteral("out"))))
            status = 1;
        app.exit(status);
    });
    app.exec();
    return status;
}
