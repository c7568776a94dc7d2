// Tray mode, help, the About box and the link setup dialog.
#include "ControllerFixture.h"
#include "DevicePeer.h"

#include "common/AppInfo.h"
#include "settings/IniFile.h"
#include "link/PortList.h"
#include "dialogs/SystemPorts.h"
#include "dialogs/FCommSetup.h"
#include "dialogs/FormAbout.h"
#include "dialogs/HelpFile.h"
#include "dialogs/HelpWindow.h"
#include "window/TrayStandIn.h"
#include "zudured_version.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLabel>
#include <QStyleOptionViewItem>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

namespace {
struct ModeState {
    bool mainShown;
    bool trayShown;          // the icon or, without a notification area, its stand-in
    bool hideMark;
    bool hiddenToTray;
    bool timerRunning;
};

ModeState modeOf(const TFormConfigZudured &form)
{
    return {form.isVisible(), form.TrayIcon->isVisible() || form.TrayStandIn->isVisible(), form.MHide->isChecked(),
            form.Config.HiddenToTray, form.TimerOSD->isActive()};
}

void checkMode(const TFormConfigZudured &form, bool tray)
{
    const ModeState state = modeOf(form);
    QCOMPARE(state.mainShown, !tray);
    QCOMPARE(state.trayShown, tray);
    QCOMPARE(state.hideMark, tray);
    QCOMPARE(state.hiddenToTray, tray);
    QCOMPARE(state.timerRunning, tray);
}

TFCommSetup &commDialog(QDialog &dialog)
{
    return static_cast<TFCommSetup &>(dialog);
}

QList<PortEntry> portsNamed(const QStringList &names)
{
    QList<PortEntry> entries;
    for (const QString &name : names) {
        PortEntry entry;
        entry.portName = name;
        entry.systemLocation = QStringLiteral("/dev/") + name;
        entries << entry;
    }
    return entries;
}

// An adapter as the system lists it, with its by-id name.
PortEntry usbAdapter(const QString &name, const QString &serial)
{
    PortEntry entry;
    entry.portName = name;
    entry.systemLocation = QStringLiteral("/dev/") + name;
    entry.description = QStringLiteral("FT232R USB UART");
    entry.manufacturer = QStringLiteral("FTDI");
    entry.serialNumber = serial;
    entry.usb = true;
    entry.byIdPath = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_%1-if00-port0").arg(serial);
    return entry;
}
} // namespace

class TestShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "Hide" and "Show" move between the two modes of the state table;
    // "Hide" in tray mode does nothing; a tool closed in tray mode starts
    // in tray mode.
    void trayModeCycle()
    {
        // No notification area under the test platform: the stand-in serves.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        QString settings;
        {
            ControllerFixture f;
            QVERIFY(f.start());
            TFormConfigZudured &form = *f.form;
            checkMode(form, false);
            QVERIFY(!form.TrayStandIn->isVisible());

            form.MHide->trigger();
            checkMode(form, true);
            QVERIFY(form.TrayStandIn->isVisible());
            QCOMPARE(form.TimerOSD->interval(), 15000);

            form.MHide->trigger();
            checkMode(form, true);

            // A left click on the icon does nothing.
            Q_EMIT form.TrayIcon->activated(QSystemTrayIcon::Trigger);
            checkMode(form, true);

            form.MShow->trigger();
            checkMode(form, false);
            QVERIFY(!form.TrayStandIn->isVisible());

            form.MHide->trigger();
            form.MExit2->trigger();
            QCOMPARE(TIniFile(f.settingsPath()).ReadString("Config", "Connected", QString()), QStringLiteral("1"));
            settings = f.readSettings();
        }
        ControllerFixture again(settings);
        QVERIFY(again.start());
        checkMode(*again.form, true);
        again.form->MShow->trigger();
        checkMode(*again.form, false);
        again.close();
        QCOMPARE(TIniFile(again.settingsPath()).ReadString("Config", "Connected", QString()), QStringLiteral("0"));
    }

    // The tray menu is reachable from the icon and from its stand-in;
    // closing the stand-in brings the main window back.
    void trayMenuAndTip()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        QCOMPARE(form.TrayIcon->contextMenu(), form.PopupMenuTry);
        QCOMPARE(form.TrayIcon->toolTip(), applicationTitle().left(63));
        QVERIFY(!form.TrayIcon->icon().isNull());
        auto *button = form.TrayStandIn->findChild<QPushButton *>(QStringLiteral("TrayMenuButton"));
        QVERIFY(button);
        QCOMPARE(button->menu(), form.PopupMenuTry);

        form.MHide->trigger();
        QVERIFY(form.TrayStandIn->close() == false);
        checkMode(form, false);
    }

    void helpFile()
    {
        QTemporaryDir folder;
        const QString html = folder.filePath(QStringLiteral("help_ser.html"));
        QCOMPARE(helpFilePath(folder.path()), html);
        QFile chm(folder.filePath(QStringLiteral("help_ser.chm")));
        QVERIFY(chm.open(QIODevice::WriteOnly));
        chm.close();
        QCOMPARE(helpFilePath(folder.path()), chm.fileName());
        QVERIFY(!isHtmlManual(chm.fileName()));
        QFile manual(html);
        QVERIFY(manual.open(QIODevice::WriteOnly));
        manual.close();
        QCOMPARE(helpFilePath(folder.path()), html);
        QVERIFY(isHtmlManual(html));
    }

    // "Help" shows the manual in the tool's own window, made once; its
    // button hands the manual to the desktop's browser.
    void helpWindow()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        // The manual as the build puts it beside the program.
        f.form->HelpFolder = QFileInfo(QStringLiteral(ZUDURED_PATH)).absolutePath() + QStringLiteral("/Help");
        QVERIFY(!f.form->findChild<THelpWindow *>());
        f.form->MHelp1->trigger();
        THelpWindow *help = f.form->findChild<THelpWindow *>();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        const QString manual = f.form->HelpFolder + QStringLiteral("/help_ser.html");
        QCOMPARE(help->ManualPath(), manual);
        QCOMPARE(help->TextBrowserHelp->source(), QUrl::fromLocalFile(manual));
        QVERIFY(help->TextBrowserHelp->toPlainText().contains(QStringLiteral("operator's manual")));
        QVERIFY(f.ui.openedDocuments.isEmpty());
        QVERIFY(f.ui.errors.isEmpty());

        QTest::mouseClick(help->ButtonBrowser, Qt::LeftButton);
        QCOMPARE(f.ui.openedDocuments, QStringList{manual});

        help->close();
        f.form->MHelp1->trigger();
        QCOMPARE(f.form->findChildren<THelpWindow *>().size(), 1);
        QVERIFY(help->isVisible());
    }

    // A missing manual is the one error; a compiled help file alone goes to
    // the desktop's viewer.
    void helpMissingOrCompiled()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        QTemporaryDir folder;
        f.form->HelpFolder = folder.path();
        f.form->MHelp1->trigger();
        QCOMPARE(f.ui.errors,
                 QStringList{QStringLiteral("Cannot open the help file ") + folder.filePath("help_ser.html")});
        QVERIFY(!f.form->findChild<THelpWindow *>());

        QFile chm(folder.filePath(QStringLiteral("help_ser.chm")));
        QVERIFY(chm.open(QIODevice::WriteOnly));
        chm.close();
        f.form->MHelp1->trigger();
        QCOMPARE(f.ui.openedDocuments, QStringList{chm.fileName()});
        QCOMPARE(f.ui.errors.size(), 1);
        QVERIFY(!f.form->findChild<THelpWindow *>());
    }

    // The manual is built beside the program.
    void manualBesideProgram()
    {
#ifdef ZUDURED_PATH
        const QString manual = QFileInfo(QStringLiteral(ZUDURED_PATH)).absolutePath() + QStringLiteral("/Help/help_ser.html");
        QVERIFY2(QFileInfo::exists(manual), qPrintable(manual));
        QFile file(manual);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("Setup"));
#else
        QSKIP("the program is not built");
#endif
    }

    void about()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        form.setGeometry(300, 200, 321, 151);
        QStringList lines;
        QRect placed;
        TFormAbout *shown = nullptr;
        const auto look = [&](QDialog &dialog) {
            dialog.show();
            shown = static_cast<TFormAbout *>(&dialog);
            for (int i = 0; i < 5; ++i)
                lines << shown->Line(i);
            placed = dialog.frameGeometry();
            dialog.hide();
            return int(QDialog::Accepted);
        };
        f.ui.dialogHandlers << look << look;
        form.MAbout->trigger();
        QCOMPARE(f.ui.dialogTitles, QStringList{"About"});
        QCOMPARE(lines.first(), QStringLiteral("Config Zudured-0"));
        QCOMPARE(lines.last(), QStringLiteral("Version: ") + QStringLiteral(ZUDURED_VERSION));
        // The project's X.Y.Z first, whatever git describe adds after it.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+([+~][0-9A-Za-z.]+)?$"))
                    .match(QStringLiteral(ZUDURED_VERSION))
                    .hasMatch());
        for (const QString &line : lines)
            QVERIFY(!line.isEmpty());
        QCOMPARE(placed.size(), QSize(TFormAbout::kWidth, TFormAbout::kHeight));
        const QRect main = form.frameGeometry();
        QCOMPARE(placed.topLeft(), QPoint(main.left() + main.width() / 2 - TFormAbout::kWidth,
                                          main.top() + main.height() / 2 - TFormAbout::kHeight));
        QVERIFY(shown->findChild<QPushButton *>(QStringLiteral("ButtonOK"))->isDefault());

        // Created once: the second opening shows the same box.
        TFormAbout *first = shown;
        lines.clear();
        form.MAbout->trigger();
        QCOMPARE(shown, first);
        QCOMPARE(lines.first(), QStringLiteral("Config Zudured-0"));
    }

    // "OK" stores the dialog's values and logs one line; the line names
    // the serial port or the comm server.
    void commSetupOk_data()
    {
        QTest::addColumn<bool>("net");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("expectedLine");
        QTest::newRow("COM") << false << "/dev/pts/7"
                             << "Setup COM: /dev/pts/7 address unit:3 baud:57600 timeout:250 retrying:2";
        QTest::newRow("NET") << true << "COM1"
                             << "Setup COM: localhost:9099 address unit:3 baud:57600 timeout:250 retrying:2";
    }
    void commSetupOk()
    {
        QFETCH(bool, net);
        QFETCH(QString, port);
        QFETCH(QString, expectedLine);
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        form.move(100, 80);
        QPoint placed;
        f.ui.dialogHandlers << [&](QDialog &dialog) {
            TFCommSetup &d = commDialog(dialog);
            placed = d.pos();
            (net ? d.RadioNET : d.RadioCOM)->setChecked(true);
            d.ComComboBox->setEditText(port);
            d.UDAddr->setValue(3);
            d.UDTimeOut->setValue(250);
            d.UDRet->setValue(2);
            return int(QDialog::Accepted);
        };
        form.MComm->trigger();
        QCOMPARE(f.ui.dialogTitles, QStringList{"CommSetup"});
        QCOMPARE(placed, form.pos() + QPoint(20, 20));
        QCOMPARE(f.memoLines().last(), expectedLine);
        const TCommSetup &s = form.CommSetup;
        QCOMPARE(int(s.Type), net ? 1 : 0);
        QCOMPARE(s.COMPort, port);
        QCOMPARE(int(s.Address), 3);
        QCOMPARE(int(s.TimeOut), 250);
        QCOMPARE(int(s.Retrying), 2);
        QCOMPARE(s.Baud, QStringLiteral("57600"));
        QCOMPARE(s.CustomBaud, 57600);
    }

    // The defaults give the line quoted for a first start, with the port
    // the system offers first (a USB adapter before others), not "COM1";
    // a settings file naming its port keeps it.
    void commSetupDefaults()
    {
        ControllerFixture f;
        const QList<PortEntry> listed{portsNamed({"ttyS0"}).first(), usbAdapter("ttyUSB0", "A1")};
        f.form->SystemPorts = [&listed] { return listed; };
        QVERIFY(f.start());
        const QString firstPort = listed.last().byIdPath;
        QCOMPARE(f.form->CommSetup.COMPort, firstPort);
        QCOMPARE(TIniFile(f.settingsPath()).ReadString("Comm", "COMPort", "unset"), firstPort);
        f.ui.dialogHandlers << [](QDialog &) { return int(QDialog::Accepted); };
        f.form->MComm->trigger();
        QCOMPARE(f.memoLines().last(), QStringLiteral("Setup COM: %1 address unit:1 baud:57600 timeout:100 retrying:1")
                                           .arg(firstPort));

        ControllerFixture named(QStringLiteral("[Comm]\nCOMPort=COM7\n"));
        int asked = 0;
        named.form->SystemPorts = [&asked] {
            ++asked;
            return QList<PortEntry>{};
        };
        QVERIFY(named.start());
        QCOMPARE(named.form->CommSetup.COMPort, QStringLiteral("COM7"));
        QCOMPARE(asked, 0);
    }

    // Cancel changes nothing and logs nothing; the edited texts stay in the
    // dialog until it is filled again.
    void commSetupCancel()
    {
        ControllerFixture f(QStringLiteral("[Comm]\nCOMPort=/dev/pts/4\nCustomBaud=1000\nBaud=custom\n"));
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        const int memoLines = f.memoLines().size();
        QString shownPort, shownBaud, shownCustom;
        f.ui.dialogHandlers << [&](QDialog &dialog) {
            TFCommSetup &d = commDialog(dialog);
            shownPort = d.ComComboBox->currentText();
            shownBaud = d.ComComboBoxBaud->currentText();
            shownCustom = d.LEditCustomBR->text();
            d.RadioNET->setChecked(true);
            d.LabelEditHost->setText("elsewhere");
            d.UDAddr->setValue(9);
            return int(QDialog::Rejected);
        };
        form.MComm->trigger();
        QCOMPARE(shownPort, QStringLiteral("/dev/pts/4"));
        QCOMPARE(shownBaud, QStringLiteral("Custom"));
        QCOMPARE(shownCustom, QStringLiteral("1000"));
        QCOMPARE(f.memoLines().size(), memoLines);
        QCOMPARE(int(form.CommSetup.Type), 0);
        QCOMPARE(form.CommSetup.TCPHost, QStringLiteral("localhost"));
        QCOMPARE(int(form.CommSetup.Address), 1);
        QCOMPARE(form.FCommSetup->LabelEditHost->text(), QStringLiteral("elsewhere"));

        f.ui.dialogHandlers << [](QDialog &) { return int(QDialog::Accepted); };
        form.MComm->trigger();
        QCOMPARE(form.CommSetup.COMPort, QStringLiteral("/dev/pts/4"));
        QCOMPARE(form.CommSetup.Baud, QStringLiteral("Custom"));
        QCOMPARE(form.CommSetup.CustomBaud, 1000);
        QCOMPARE(form.CommSetup.TCPHost, QStringLiteral("localhost"));
    }

    // Type 2 shows "NET" and is stored back as 1.
    void typeTwo()
    {
        ControllerFixture f(QStringLiteral("[Comm]\nType=2\n"));
        QVERIFY(f.start());
        bool netShown = false;
        f.ui.dialogHandlers << [&](QDialog &dialog) {
            netShown = commDialog(dialog).RadioNET->isChecked();
            return int(QDialog::Accepted);
        };
        f.form->MComm->trigger();
        QVERIFY(netShown);
        QCOMPARE(int(f.form->CommSetup.Type), 1);
        QCOMPARE(f.memoLines().last(),
                 QStringLiteral("Setup COM: localhost:9099 address unit:1 baud:57600 timeout:100 retrying:1"));
        f.close();
        QCOMPARE(TIniFile(f.settingsPath()).ReadString("Comm", "Type", QString()), QStringLiteral("1"));
    }

    // Enabling rules when shown, on a client click and on a baud change.
    void enabling()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFCommSetup &d = f.form->commSetupDialog();
        d.FillFrom(f.form->CommSetup);
        d.show();
        QVERIFY(d.ComComboBox->isEnabled());
        QVERIFY(!d.LabelEditHost->isEnabled());
        QVERIFY(!d.LabeledEditPort->isEnabled());
        QVERIFY(!d.LEditCustomBR->isEnabled());

        d.ComComboBoxBaud->setCurrentText("Custom");
        QVERIFY(d.LEditCustomBR->isEnabled());

        QTest::mouseClick(d.RadioNET, Qt::LeftButton);
        QVERIFY(d.RadioNET->isChecked());
        QVERIFY(!d.ComComboBox->isEnabled());
        QVERIFY(d.LabelEditHost->isEnabled());
        QVERIFY(d.LabeledEditPort->isEnabled());
        QVERIFY(!d.LEditCustomBR->isEnabled());

        // A later baud change applies the "Custom" rule whatever the client.
        d.ComComboBoxBaud->setCurrentText("9600");
        d.ComComboBoxBaud->setCurrentText("Custom");
        QVERIFY(d.LEditCustomBR->isEnabled());

        QTest::mouseClick(d.RadioCOM, Qt::LeftButton);
        QVERIFY(d.ComComboBox->isEnabled());
        QVERIFY(d.LEditCustomBR->isEnabled());
        QVERIFY(d.UDAddr->isEnabled() && d.UDTimeOut->isEnabled() && d.UDRet->isEnabled()
                && d.ComComboBoxBaud->isEnabled());
        QVERIFY(d.UDAddr->findChild<QLineEdit *>(QStringLiteral("LEditAddr"))->isReadOnly());
        QCOMPARE(d.UDAddr->maximum(), 100);
        QCOMPARE(d.UDTimeOut->maximum(), 5000);
        QCOMPARE(d.UDRet->maximum(), 100);
        QCOMPARE(d.ComComboBoxBaud->count(), 16);
        d.hide();
    }

    // Leaving the custom field with a text that is no number shows the
    // message; OK follows the values as they stand: disabled, with a
    // tooltip saying why, while "Custom" holds no number, enabled again by a
    // standard rate, and checked anew at every opening.
    void customBaudCheck()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFCommSetup &d = f.form->commSetupDialog();
        d.FillFrom(f.form->CommSetup);
        d.move(200, 150);
        d.show();
        QApplication::setActiveWindow(&d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QVERIFY(d.ButtonOK->isEnabled());
        QVERIFY(d.ButtonOK->toolTip().isEmpty());
        d.ComComboBoxBaud->setCurrentText("Custom");
        d.LEditCustomBR->setFocus();
        QTRY_VERIFY(d.LEditCustomBR->hasFocus());
        d.LEditCustomBR->setText("12ab");
        QVERIFY(!d.ButtonOK->isEnabled());
        QVERIFY(d.ButtonOK->toolTip().contains("custom baud rate"));
        QCOMPARE(f.ui.messages.size(), 0);
        d.UDTimeOut->setFocus();
        QTRY_COMPARE(f.ui.messages.size(), 1);
        QCOMPARE(f.ui.messages.first().text, QStringLiteral("Custom baud rate invalid number !"));
        QCOMPARE(f.ui.messages.first().at, d.pos() + QPoint(20, 20));
        QVERIFY(!d.ButtonOK->isEnabled());

        d.ComComboBoxBaud->setCurrentText("9600");
        QVERIFY(!d.LEditCustomBR->isEnabled());
        QVERIFY(d.ButtonOK->isEnabled());
        QVERIFY(d.ButtonOK->toolTip().isEmpty());
        d.ComComboBoxBaud->setCurrentText("Custom");
        QVERIFY(!d.ButtonOK->isEnabled());
        d.hide();

        // Cancel and open again: the record's values decide.
        d.FillFrom(f.form->CommSetup);
        d.show();
        QVERIFY(d.ButtonOK->isEnabled());
        d.ComComboBoxBaud->setCurrentText("Custom");
        d.LEditCustomBR->setText(" 76800");
        d.LEditCustomBRExit();
        QVERIFY(d.ButtonOK->isEnabled());
        QCOMPARE(f.ui.messages.size(), 1);

        // Enter in the field confirms without leaving it: the check runs.
        d.LEditCustomBR->setText("fast");
        d.accept();
        QVERIFY(d.isVisible());
        QVERIFY(!d.ButtonOK->isEnabled());
        QCOMPARE(f.ui.messages.size(), 2);
        d.hide();

        // A record holding a custom rate opens with OK enabled.
        f.form->CommSetup.Baud = "Custom";
        f.form->CommSetup.CustomBaud = 1000;
        d.FillFrom(f.form->CommSetup);
        d.show();
        QVERIFY(d.ButtonOK->isEnabled());
        d.hide();
    }

    void customBaudSyntax_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        QTest::newRow("digits") << "57600" << true << 57600;
        QTest::newRow("blanks around") << " 1000 " << true << 1000;
        QTest::newRow("sign") << "-5" << true << -5;
        QTest::newRow("letters") << "12ab" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("beyond 32 bits") << "4294967296" << false << 0;
        QTest::newRow("hexadecimal") << "0x100" << false << 0;
    }
    void customBaudSyntax()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, value);
        int32_t parsed = 0;
        QCOMPARE(TFCommSetup::ParseCustomBaud(text, parsed), valid);
        if (valid)
            QCOMPARE(parsed, value);
    }

    // Opening the list keeps a port that is still offered by exactly its
    // name, and keeps a name the system does not list as typed text.
    void portListRebuild_data()
    {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("selected");
        QTest::newRow("COM1 with COM10 present") << QStringList{"COM1", "COM10", "COM2"} << "COM1" << 0;
        QTest::newRow("COM10") << QStringList{"COM1", "COM10", "COM2"} << "COM10" << 1;
        QTest::newRow("Linux name") << QStringList{"ttyS0", "ttyUSB0", "ttyUSB1"} << "ttyUSB0" << 1;
        QTest::newRow("pseudo-terminal") << QStringList{"ttyS0"} << "/dev/pts/7" << -1;
        QTest::newRow("removed adapter") << QStringList{"ttyS0"} << "ttyUSB0" << -1;
        QTest::newRow("no ports") << QStringList{} << "COM1" << -1;
    }
    void portListRebuild()
    {
        QFETCH(QStringList, ports);
        QFETCH(QString, shown);
        QFETCH(int, selected);
        TestUi ui;
        TFCommSetup d(ui);
        d.ComComboBox->setEditText(shown);
        d.RebuildPortList(portsNamed(ports));
        QCOMPARE(d.ComComboBox->count(), ports.size());
        QCOMPARE(d.ComComboBox->currentIndex(), selected);
        QCOMPARE(d.ComComboBox->currentText(), shown);
        TCommSetup setup;
        d.StoreInto(setup);
        QCOMPARE(setup.COMPort, shown);
    }

    // The list the system gives is used as it is, sorted.
    void systemPortList()
    {
        const QList<PortEntry> system = systemPorts();
        QVERIFY(ports::sortedEntries(system) == system);
        TestUi ui;
        TFCommSetup d(ui);
        const QString first = system.isEmpty() ? QStringLiteral("COM1") : ports::entryName(system.first());
        d.ComComboBox->setEditText(first);
        d.ComComboBoxDropDown();
        QCOMPARE(d.ComComboBox->count(), system.size());
        QCOMPARE(d.ComComboBox->currentText(), first);
    }

    // Each port shows its device, description, maker and serial number
    // with its by-id name; the field holds a by-id name whole; a port
    // stored by its device name selects its entry.
    void portListDetails()
    {
        TestUi ui;
        TFCommSetup d(ui);
        QList<PortEntry> listed = portsNamed({"ttyS0"});
        listed.prepend(usbAdapter("ttyUSB0", "A50285BI"));
        d.PortSource = [&listed] { return listed; };
        TCommSetup setup;
        setup.COMPort = QStringLiteral("/dev/ttyUSB0");
        d.FillFrom(setup);
        QCOMPARE(d.ComComboBox->count(), 2);
        QCOMPARE(d.ComComboBox->currentIndex(), 0);
        const QString byId = listed.first().byIdPath;
        QCOMPARE(d.ComComboBox->currentText(), byId);
        QCOMPARE(d.ComComboBox->itemData(0, Qt::ToolTipRole).toString(),
                 QStringLiteral("ttyUSB0, FT232R USB UART, FTDI, serial A50285BI"));
        QCOMPARE(d.ComComboBox->itemText(1), QStringLiteral("ttyS0"));

        // The opened list draws the details on a line under the name.
        QStyleOptionViewItem option;
        option.initFrom(d.ComComboBox->view());
        const QModelIndex first = d.ComComboBox->model()->index(0, 0);
        const QSize twoLines = d.ComComboBox->view()->itemDelegate()->sizeHint(option, first);
        const QSize oneLine = d.ComComboBox->view()->itemDelegate()->sizeHint(option, d.ComComboBox->model()->index(1, 0));
        QVERIFY2(twoLines.height() > oneLine.height() * 3 / 2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(twoLines.height()).arg(oneLine.height())));

        d.show();
        auto *edit = d.ComComboBox->lineEdit();
        QVERIFY(edit->width() >= edit->fontMetrics().horizontalAdvance(byId));
        d.hide();

        d.StoreInto(setup);
        QCOMPARE(setup.COMPort, byId);
    }

    // While the dialog is open, plugging an adapter in or out shows in the
    // list; the port shown stays as it is.
    void portListFollowsPlugging()
    {
        TestUi ui;
        TFCommSetup d(ui);
        QList<PortEntry> listed = portsNamed({"ttyS0"});
        int asked = 0;
        d.PortSource = [&] {
            ++asked;
            return listed;
        };
        TCommSetup setup;
        setup.COMPort = QStringLiteral("ttyS0");
        d.FillFrom(setup);
        d.show();
        QCOMPARE(d.ComComboBox->count(), 1);
        listed.prepend(usbAdapter("ttyUSB0", "A1"));
        QTRY_COMPARE_WITH_TIMEOUT(d.ComComboBox->count(), 2, 5000);
        QCOMPARE(d.ComComboBox->currentText(), QStringLiteral("ttyS0"));
        listed.removeFirst();
        QTRY_COMPARE_WITH_TIMEOUT(d.ComComboBox->count(), 1, 5000);
        QCOMPARE(d.ComComboBox->currentText(), QStringLiteral("ttyS0"));

        // Hidden, the dialog stops looking.
        d.hide();
        const int askedWhenHidden = asked;
        QTest::qWait(TFCommSetup::kPortPollMs * 2);
        QCOMPARE(asked, askedWhenHidden);
    }

    // "Test" tries the values the dialog shows, not the stored ones, and
    // says what it found; the record is unchanged.
    void testButton()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFCommSetup &d = f.form->commSetupDialog();
        d.FillFrom(f.form->CommSetup);
        TCommSetup tried;
        d.TestLink = [&tried](const TCommSetup &setup) {
            tried = setup;
            return QStringLiteral("found it");
        };
        d.show();
        d.ComComboBox->setEditText(QStringLiteral("/dev/ttyUSB7"));
        d.UDAddr->setValue(5);
        d.ComComboBoxBaud->setCurrentText(QStringLiteral("9600"));
        QTest::mouseClick(d.ButtonTest, Qt::LeftButton);
        QCOMPARE(d.LabelTestResult->text(), QStringLiteral("found it"));
        QCOMPARE(tried.COMPort, QStringLiteral("/dev/ttyUSB7"));
        QCOMPARE(int(tried.Address), 5);
        QCOMPARE(tried.Baud, QStringLiteral("9600"));
        QCOMPARE(tried.LenBytePut, f.form->CommSetup.LenBytePut);
        QVERIFY(d.ButtonTest->isEnabled());
        QVERIFY(f.form->CommSetup.COMPort != QStringLiteral("/dev/ttyUSB7"));
        QVERIFY(d.isVisible());
        // A new opening starts without the last result.
        d.hide();
        d.FillFrom(f.form->CommSetup);
        QVERIFY(d.LabelTestResult->text().isEmpty());
    }

    // The window's own check against a display on a pseudo-terminal and
    // against a port that is not there.
    void testButtonFindsTheDisplay()
    {
        DevicePeer peer;
        QVERIFY(peer.start());
        ControllerFixture f;
        QVERIFY(f.start());
        TFCommSetup &d = f.form->commSetupDialog();
        d.FillFrom(f.form->CommSetup);
        d.show();
        d.RadioCOM->setChecked(true);
        d.ComComboBox->setEditText(peer.ptyPath());
        QTest::mouseClick(d.ButtonTest, Qt::LeftButton);
        QVERIFY2(d.LabelTestResult->text().startsWith(QStringLiteral("ZAV display found at address 1 on ")),
                 qPrintable(d.LabelTestResult->text()));
        d.ComComboBox->setEditText(f.home() + QStringLiteral("/no-such-port"));
        QTest::mouseClick(d.ButtonTest, Qt::LeftButton);
        QVERIFY2(d.LabelTestResult->text().startsWith(QStringLiteral("Cannot open ")),
                 qPrintable(d.LabelTestResult->text()));
        QVERIFY(f.ui.messages.isEmpty());
        QVERIFY(f.ui.errors.isEmpty());
        d.hide();
    }

    // A stored port name that the list holds in other letter case selects
    // the listed entry.
    void fillMatchesWithoutCase()
    {
        TestUi ui;
        TFCommSetup d(ui);
        d.RebuildPortList(portsNamed({"COM1", "COM2"}));
        TCommSetup setup;
        setup.COMPort = "com2";
        setup.Baud = "nonsense";
        d.ComComboBoxBaud->setCurrentText("9600");
        d.FillFrom(setup);
        QCOMPARE(d.ComComboBox->currentIndex(), 1);
        QCOMPARE(d.ComComboBoxBaud->currentText(), QStringLiteral("9600"));
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
