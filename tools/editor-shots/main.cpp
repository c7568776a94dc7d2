// Starts the main window for real, fills the image either by reading both
// pages from a display on a serial port ("ZAV display" > "BIN" > "Read") or
// from a BIN file ("File" > "BIN" > "Load" > "All"), opens both editors
// from the "Edit" menu and saves a picture of each, and of the display
// program editor's preview strip. --sim-bin first writes the simulated
// display's factory pages as such a BIN file. --compare changes one dot of
// the enlarged glyph and the shown program's duration in the editors, then
// runs "ZAV display" > "BIN" > "Compare" and saves the compare view.
#include "ZavDevice.h"
#include "settings/ZavError.h"
#include "editors/DisplayPreview.h"
#include "editors/FormChars.h"
#include "editors/FormStrings.h"
#include "editors/LinkedUpDown.h"
#include "window/FormConfigZudured.h"
#include "common/UiServices.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// Answers the open dialog with the BIN file; shows each editor without a
// modal loop, lets the caller arrange and photograph it, then closes it.
class ShotUi : public WidgetUi {
public:
    QString binPath;
    std::function<void(QDialog &)> onDialog;

    bool openFile(FileDialogRequest &request) override
    {
        request.chosenPath = binPath;
        return true;
    }
    void showError(const QString &text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
    int execDialog(QDialog &dialog) override
    {
        dialog.show();
        QApplication::processEvents();
        if (onDialog)
            onDialog(dialog);
        dialog.close();
        return dialog.result();
    }
};

bool save(QWidget &widget, const QString &path)
{
    QApplication::processEvents();
    if (path.isEmpty())
        return true;
    if (widget.grab().save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

bool writeSimulatorPages(const QString &path)
{
    const QByteArray flash = zavsim::ZavDevice::defaultFlash();
    QFile file(path);
    const qint64 start = qint64(zavsim::ZavDevice::CharsetPage) * 512;
    return file.open(QIODevice::WriteOnly) && file.write(flash.mid(start, 2 * 512)) == 2 * 512;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Saves pictures of the character set and display program editors."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"),
                      QStringLiteral("Serial port (or zav-sim pseudo-terminal) of a display at address 1 to read from."),
                      QStringLiteral("path")});
    parser.addOption({QStringLiteral("bin"), QStringLiteral("BIN file loaded as \"All\"."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("sim-bin"),
                      QStringLiteral("Write the simulated display's pages 28 and 29 to <file> and load it."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("chars"), QStringLiteral("PNG of the character set editor."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("strings"), QStringLiteral("PNG of the display program editor."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("preview"),
                      QStringLiteral("PNG of the display program editor's preview strip."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("compare"),
                      QStringLiteral("PNG of the compare view after a glyph and a program were changed (needs --port)."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("glyph"), QStringLiteral("Character opened enlarged (default A)."), QStringLiteral("char")});
    parser.addOption({QStringLiteral("program"), QStringLiteral("Program shown, 1 to 12 (default 1)."), QStringLiteral("n")});
    parser.process(app);
    const bool compare = parser.isSet(QStringLiteral("compare"));
    if (compare && !parser.isSet(QStringLiteral("port"))) {
        std::fprintf(stderr, "--compare needs a display: --port\n");
        return 2;
    }

    ShotUi ui;
    ui.binPath = parser.value(QStringLiteral("bin"));
    if (parser.isSet(QStringLiteral("sim-bin"))) {
        ui.binPath = parser.value(QStringLiteral("sim-bin"));
        if (!writeSimulatorPages(ui.binPath)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(ui.binPath));
            return 1;
        }
    }

    QTemporaryDir home;
    const QString settings = home.filePath(QStringLiteral("shots.cli"));
    const QString port = parser.value(QStringLiteral("port"));
    if (!port.isEmpty()) {
        QFile file(settings);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(QStringLiteral("[Comm]\nType=0\nCOMPort=%1\nAddress=1\nBaud=57600\nCustomBaud=57600\n")
                              .arg(port).toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(settings));
            return 1;
        }
    }
    TFormConfigZudured form(ui, {app.applicationFilePath(), QStringLiteral("-c") + settings});
    try {
        form.FormCreate();
    } catch (const ZavError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.text()));
        return 1;
    }
    if (!port.isEmpty()) {
        form.MAsciiRead->trigger();
        form.MStringsRead->trigger();
        if (form.TransferError) {
            std::fprintf(stderr, "reading the display failed:\n%s\n", qPrintable(form.SMemo->toPlainText()));
            return 1;
        }
    } else if (!ui.binPath.isEmpty()) {
        form.MLoadBINAll->trigger();
    }

    bool ok = true;
    const QString glyphText = parser.value(QStringLiteral("glyph"));
    const int code = glyphText.isEmpty() ? 'A' : glyphText.at(0).unicode();
    ui.onDialog = [&](QDialog &dialog) {
        auto &chars = static_cast<TFormChars &>(dialog);
        if (code >= 32 && code <= 127)
            chars.ImageCharDblClick(code - 32);
        ok = save(chars, parser.value(QStringLiteral("chars"))) && ok;
        // The bottom dot of the middle column.
        if (compare)
            chars.ImageEditMouseDown(Qt::LeftButton, QPoint(75, 195));
    };
    form.MChar->trigger();

    const int program = parser.value(QStringLiteral("program")).toInt();
    ui.onDialog = [&](QDialog &dialog) {
        auto &strings = static_cast<TFormStrings &>(dialog);
        for (int n = 1; n < program && n < 12; ++n)
            strings.UDSelectProgram->step(1);
        // The program's text standing, not a moment of its effects.
        strings.Preview->stop();
        ok = save(strings, parser.value(QStringLiteral("strings"))) && ok;
        ok = save(*strings.GroupBoxPreview, parser.value(QStringLiteral("preview"))) && ok;
        if (compare) {
            strings.UDTrajanje->setPosition(strings.UDTrajanje->position() + 2);
            strings.ButtonCloseClick();
        }
    };
    form.MStrings->trigger();

    if (compare) {
        ui.onDialog = [&](QDialog &dialog) { ok = save(dialog, parser.value(QStringLiteral("compare"))) && ok; };
        form.MCompare->trigger();
    }
    return ok ? 0 : 1;
}
