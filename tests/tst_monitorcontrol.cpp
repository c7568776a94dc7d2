// The measurement log's and the on-screen display's settings on the main
// window: menu entries, the period box, and what reaches the settings file.
#include "ControllerFixture.h"

#include "app/IniFile.h"
#include "monitor/OSD.h"
#include "monitor/PanelSonda.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

namespace {
QString configValue(const ControllerFixture &f, const QString &section, const QString &key)
{
    return TIniFile(f.settingsPath()).ReadString(section, key, QStringLiteral("<missing>"));
}
} // namespace

class TestMonitorControl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each choice toggles logging, the timer and the stored flag at once.
    void enableLog()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        QVERIFY(!form.LogTimer->isActive());
        QCOMPARE(form.LogTimer->interval(), 10 * 60000);

        form.MEnableLog->trigger();
        QVERIFY(form.Config.EnableLog);
        QVERIFY(form.MEnableLog->isChecked());
        QVERIFY(form.LogTimer->isActive());
        QCOMPARE(configValue(f, "Config", "EnableLog"), QStringLiteral("1"));

        form.MEnableLog->trigger();
        QVERIFY(!form.Config.EnableLog);
        QVERIFY(!form.MEnableLog->isChecked());
        QVERIFY(!form.LogTimer->isActive());
        QCOMPARE(configValue(f, "Config", "EnableLog"), QStringLiteral("0"));
        QVERIFY(f.ui.errors.isEmpty());
    }

    // A stored period outside 1 to 240 is taken as the nearest value of the
    // range; the file keeps what it holds until the period is changed.
    void storedPeriod_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("period");
        QTest::newRow("zero") << "0" << 1;
        QTest::newRow("negative") << "-5" << 1;
        QTest::newRow("too long") << "500" << 240;
        QTest::newRow("in range") << "15" << 15;
        QTest::newRow("not a number") << "abc" << 10;
    }
    void storedPeriod()
    {
        QFETCH(QString, stored);
        QFETCH(int, period);
        ControllerFixture f(QStringLiteral("[Config]\nEnableLog=1\nPeriodLog=%1\n").arg(stored));
        QVERIFY(f.start());
        QCOMPARE(f.form->Config.PeriodLog, period);
        QCOMPARE(f.form->UpDownPeriod->value(), period);
        QCOMPARE(f.form->LogTimer->interval(), period * 60000);
        QVERIFY(f.form->LogTimer->isActive());
        QCOMPARE(configValue(f, "Config", "PeriodLog"), stored);
    }

    // The arrows set the period and the timer at once; leaving the box
    // hides it and stores the period; a press on a panel hides it without
    // storing.
    void periodBox()
    {
        ControllerFixture f(QStringLiteral("[Config]\nEnableLog=1\n"));
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(!form.GroupBoxPeriod->isVisible());

        form.MPeriodLog->trigger();
        QVERIFY(form.GroupBoxPeriod->isVisible());
        QTRY_VERIFY(form.GroupBoxPeriod->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(form.UpDownPeriod->findChild<QLineEdit *>(QStringLiteral("EditPeriod"))->isReadOnly());
        QCOMPARE(form.UpDownPeriod->minimum(), 1);
        QCOMPARE(form.UpDownPeriod->maximum(), 240);
        QTest::keyClick(form.UpDownPeriod, Qt::Key_Up);
        QCOMPARE(form.Config.PeriodLog, 11);
        QCOMPARE(form.LogTimer->interval(), 11 * 60000);
        QVERIFY(form.LogTimer->isActive());
        QCOMPARE(configValue(f, "Config", "PeriodLog"), QStringLiteral("10"));

        form.MStatus->trigger();
        form.SMemo->setFocus();
        QTRY_VERIFY(!form.GroupBoxPeriod->isVisible());
        QCOMPARE(configValue(f, "Config", "PeriodLog"), QStringLiteral("11"));

        form.MPeriodLog->trigger();
        QTRY_VERIFY(form.GroupBoxPeriod->isAncestorOf(QApplication::focusWidget()));
        form.UpDownPeriod->setValue(30);
        QCOMPARE(form.LogTimer->interval(), 30 * 60000);
        QTest::mousePress(form.PanelSondaTemp, Qt::LeftButton);
        QVERIFY(!form.GroupBoxPeriod->isVisible());
        QCOMPARE(configValue(f, "Config", "PeriodLog"), QStringLiteral("11"));
        QCOMPARE(form.Config.PeriodLog, 30);
        QVERIFY(f.ui.errors.isEmpty());
    }

    void logFile()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        const QString chosen = f.home() + QStringLiteral("/logs/kiln.log");

        form.MFileLog->trigger();     // cancelled
        QCOMPARE(form.Config.LogFile, QStringLiteral("RurarAde.log"));
        QCOMPARE(configValue(f, "Config", "LogFile"), QStringLiteral("RurarAde.log"));

        f.ui.saveAnswers << chosen;
        form.MFileLog->trigger();
        QCOMPARE(form.Config.LogFile, chosen);
        QCOMPARE(configValue(f, "Config", "LogFile"), chosen);
        const FileDialogRequest &request = f.ui.fileRequests.last();
        QCOMPARE(request.title, QStringLiteral("Log file"));
        QCOMPARE(request.filters.value(request.filterIndex), QStringLiteral("Log file (*.log)"));
    }

    // A settings file that cannot be written shows the error; the change
    // in memory stays.
    void settingsWriteError()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        QVERIFY(QFile::remove(f.settingsPath()));
        QVERIFY(QDir().mkpath(f.settingsPath() + QStringLiteral("/keep")));
        f.form->MEnableLog->trigger();
        QCOMPARE(f.ui.errors.size(), 1);
        QVERIFY(f.form->LogTimer->isActive());
    }

    // The display takes font, colour, placement and offsets from the
    // settings file, and gives them back at shutdown.
    void osdSettingsRoundTrip()
    {
        ControllerFixture f(QStringLiteral("[OSD]\nFontName=DejaVu Sans\nSize=20\nStyle=Italic|Bold\nColor=255\n"
                                           "Position=3\nTop=7\nLeft=9\n"));
        QVERIFY(f.start());
        const TOSD &osd = *f.form->OSD;
        QCOMPARE(osd.Font().family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(osd.Font().pointSize(), 20);
        QVERIFY(osd.Font().bold());
        QVERIFY(osd.Font().italic());
        QVERIFY(!osd.Font().underline());
        QCOMPARE(osd.Color(), QColor(255, 0, 0));
        QCOMPARE(osd.Position(), 3);
        QCOMPARE(osd.ExactTop(), 7);
        QCOMPARE(osd.ExactLeft(), 9);
        QVERIFY(f.form->PositionItems.at(3)->isChecked());

        f.close();
        QVERIFY(!f.form->OSD);
        QCOMPARE(configValue(f, "OSD", "Style"), QStringLiteral("Bold|Italic"));
        QCOMPARE(configValue(f, "OSD", "Color"), QStringLiteral("255"));
        QCOMPARE(configValue(f, "OSD", "Position"), QStringLiteral("3"));
        QCOMPARE(configValue(f, "OSD", "Top"), QStringLiteral("7"));
        QCOMPARE(configValue(f, "OSD", "Left"), QStringLiteral("9"));
    }

    // "Font" changes face, size, style and colour together; Cancel
    // changes nothing.
    void fontMenu()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        QFont offered;
        QColor offeredColor;
        f.ui.fontAnswers << [&](QFont &font, QColor &color) {
            offered = font;
            offeredColor = color;
            font = QFont(QStringLiteral("DejaVu Serif"), 14);
            font.setUnderline(true);
            color = QColor(0, 0, 255);
            return true;
        };
        form.MFont->trigger();
        QCOMPARE(offered.family(), QStringLiteral("Times New Roman"));
        QCOMPARE(offered.pointSize(), 12);
        QCOMPARE(offeredColor, QColor(0, 128, 0));
        QCOMPARE(form.OSD->Font().family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(form.OSD->Color(), QColor(0, 0, 255));
        QCOMPARE(form.Osd.FontName, QStringLiteral("DejaVu Serif"));

        f.ui.fontAnswers << [](QFont &font, QColor &color) {
            font = QFont(QStringLiteral("DejaVu Sans"), 40);
            color = Qt::red;
            return false;
        };
        form.MFont->trigger();
        QCOMPARE(form.OSD->Font().family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(form.OSD->Color(), QColor(0, 0, 255));

        f.close();
        QCOMPARE(configValue(f, "OSD", "FontName"), QStringLiteral("DejaVu Serif"));
        QCOMPARE(configValue(f, "OSD", "Size"), QStringLiteral("14"));
        QCOMPARE(configValue(f, "OSD", "Style"), QStringLiteral("Underline"));
        QCOMPARE(configValue(f, "OSD", "Color"), QString::number(0xFF0000));
    }

    void positionMenu()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        QCOMPARE(form.OSD->Position(), 1);
        QVERIFY(form.PositionItems.at(1)->isChecked());
        form.PositionItems.at(4)->trigger();
        QCOMPARE(form.OSD->Position(), 4);
        QVERIFY(form.PositionItems.at(4)->isChecked());
        QVERIFY(!form.PositionItems.at(1)->isChecked());
        f.close();
        QCOMPARE(configValue(f, "OSD", "Position"), QStringLiteral("4"));
    }
};

QTEST_MAIN(TestMonitorControl)
#include "tst_monitorcontrol.moc"
