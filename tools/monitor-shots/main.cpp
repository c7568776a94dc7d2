// Saves two pictures: the whole screen with the on-screen display over a
// coloured desktop, and the link setup dialog. Run it on an X server (for
// example xvfb-run -a -s "-screen 0 1024x640x24"): the screen picture is
// taken from the screen itself, so it shows what the display really leaves
// of the desktop.
#include "settings/DisplayFormats.h"
#include "settings/Settings.h"
#include "device/LinkCheck.h"
#include "monitor/OSD.h"
#include "monitor/OsdContent.h"
#include "dialogs/FCommSetup.h"
#include "common/UiServices.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {
// A stand-in desktop: a gradient with a few words on it.
class Desktop : public QWidget {
public:
    Desktop()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(40, 70, 120));
        gradient.setColorAt(1, QColor(150, 90, 60));
        painter.fillRect(rect(), gradient);
        painter.setPen(QColor(230, 230, 230));
        QFont font = painter.font();
        font.setPixelSize(22);
        painter.setFont(font);
        painter.drawText(rect().adjusted(40, 0, 0, -40), Qt::AlignLeft | Qt::AlignBottom,
                         QStringLiteral("Desktop background — the display's text lies on top of it"));
    }
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Saves pictures of the on-screen display and the link setup dialog."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("osd"), QStringLiteral("PNG file for the screen with the display."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("dialog"), QStringLiteral("PNG file for the link setup dialog."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("test-port"),
                      QStringLiteral("Serial port of a (simulated) display that the dialog's Test button tries."),
                      QStringLiteral("port")});
    parser.process(app);

    Desktop desktop;
    desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    desktop.show();

    // The date as it reads once the measurement log has started a file.
    displayFormats().shortDate = QStringLiteral("dd.MM.yyyy");
    // The look a new settings file gives.
    const OsdSettings look;
    TOSD osd;
    const QFont font = osdFontFromSettings(look);
    osd.SetFont(&font);
    osd.SetColor(colorFromStored(look.Color));
    osd.SetOutline(look.Outline);
    osd.SetPosition(TOSD::TopRight);
    osd.SetAlignment(OsdAlignmentFor(TOSD::TopRight));
    osd.ShowText(BuildOsdText(OsdContent{}, QDateTime(QDate(2024, 3, 5), QTime(14, 5)), QStringLiteral("23.5"),
                              QStringLiteral("61.0"), QStringLiteral("12.3")),
                 15000);

    WidgetUi ui;
    TFCommSetup dialog(ui);
    // A machine with one USB adapter and a built-in port, as the system
    // would list them.
    PortEntry adapter;
    adapter.portName = QStringLiteral("ttyUSB0");
    adapter.systemLocation = QStringLiteral("/dev/ttyUSB0");
    adapter.description = QStringLiteral("FT232R USB UART");
    adapter.manufacturer = QStringLiteral("FTDI");
    adapter.serialNumber = QStringLiteral("A50285BI");
    adapter.usb = true;
    adapter.byIdPath = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    PortEntry builtIn;
    builtIn.portName = QStringLiteral("ttyS0");
    builtIn.systemLocation = QStringLiteral("/dev/ttyS0");
    dialog.PortSource = [adapter, builtIn] { return QList<PortEntry>{adapter, builtIn}; };
    // The simulated display stands in for the adapter: the check runs for
    // real on its port and is told under the adapter's name.
    const QString testPort = parser.value(QStringLiteral("test-port"));
    dialog.TestLink = [testPort](TCommSetup tried) {
        const QString shown = tried.COMPort;
        tried.COMPort = testPort;
        return checkLink(tried).text.replace(testPort, shown);
    };
    TCommSetup setup;
    setup.COMPort = QStringLiteral("ttyUSB0");
    dialog.FillFrom(setup);
    dialog.move(60, 60);

    int status = 0;
    QTimer::singleShot(800, &app, [&] {
        if (parser.isSet(QStringLiteral("osd"))
            && !QGuiApplication::primaryScreen()->grabWindow(0).save(parser.value(QStringLiteral("osd"))))
            status = 1;
        if (parser.isSet(QStringLiteral("dialog"))) {
            dialog.show();
            if (!testPort.isEmpty())
                dialog.ButtonTest->click();
            dialog.ComComboBox->showPopup();
            QTimer::singleShot(500, &app, [&] {
                // The screen under the dialog and its opened port list.
                const QRect list = dialog.ComComboBox->view()->window()->frameGeometry();
                const QRect area = dialog.frameGeometry().united(list);
                if (!QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                         .save(parser.value(QStringLiteral("dialog"))))
                    status = 1;
                app.exit(status);
            });
            return;
        }
        app.exit(status);
    });
    app.exec();
    return status;
}
