// The measurement log's and the on-screen display's settings on the main
// window: menu entries, the period box, and what reaches the settings file.
#include "ControllerFixture.h"
#include "DevicePeer.h"
#include "DeviceTestSupport.h"
#include "ZavWire.h"

#include "settings/DisplayFormats.h"
#include "settings/IniFile.h"
#include "measurements/MeasurementLog.h"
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
const QString kAllFive = QStringLiteral("14:05\r05.03.2024\rTemp 23.5\u00B0C\rRH 61.2%\rEMC 11.8%\r");

// Answers the measurement command with the given raw values (Temp, RH, EMC,
// probe state; a negative value leaves that index unanswered) and, unless
// told otherwise, the clock from the device itself.
DevicePeer::Rewrite answers(const QList<int> &values, bool clockAnswers = true)
{
    return [values, clockAnswers](const QByteArray &request, const QByteArray &reply) {
        const uint8_t command = DevicePeer::requestCommand(request);
        if (command == zavsim::ComTimePC)
            return clockAnswers ? reply : QByteArray();
        if (command != zavsim::ComMeasure)
            return reply;
        const int value = values.value(DevicePeer::requestIndex(request), -1);
        if (value < 0)
            return QByteArray();
        return DevicePeer::shortReply(0xE1, zavsim::ComMeasure, DevicePeer::requestIndex(request), uint16_t(value));
    };
}

// A controller on a simulated display whose clock stands at 14:05 on
// 5 March 2024, with readings 23.5, 61.2 and 11.8.
struct Monitored {
    explicit Monitored(const QString &settings = QString())
        : fixture(settings)
    {
        peerStarted = peer.start();
        peer.device().setTimeSource([] { return int64_t(0); });
        peer.device().clock().setDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 5)), 0);
        peer.setRewrite(answers({235, 612, 118, 0}));
        started = fixture.start();
        useSerialPort(*fixture.form, peer.ptyPath());
    }
    bool ready() const { return peerStarted && started; }
    TFormConfigZudured &form() { return *fixture.form; }
    void tick(const QDateTime &now)
    {
        form().PcClock = [now] { return now; };
        form().onLogTimer();
    }
    void refresh() { form().onTimerOSD(); }

    DevicePeer peer;
    ControllerFixture fixture;
    bool peerStarted = false;
    bool started = false;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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

    // A stored period is taken as it stands, also outside the arrows' 1 to
    // 240 (which show the nearest value of their range): 0 and less give no
    // ticks, and logging switched on with them says so.
    void storedPeriod_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("ticking");
        QTest::newRow("zero") << "0" << 0 << 1 << false;
        QTest::newRow("negative") << "-5" << -5 << 1 << false;
        QTest::newRow("too long") << "480" << 480 << 240 << true;
        QTest::newRow("in range") << "15" << 15 << 15 << true;
        QTest::newRow("not a number") << "abc" << 10 << 10 << true;
    }
    void storedPeriod()
    {
        QFETCH(QString, stored);
        QFETCH(int, period);
        QFETCH(int, shown);
        QFETCH(bool, ticking);
        ControllerFixture f(QStringLiteral("[Config]\nEnableLog=1\nPeriodLog=%1\n").arg(stored));
        QVERIFY(f.start());
        QCOMPARE(f.form->Config.PeriodLog, period);
        QCOMPARE(f.form->UpDownPeriod->value(), shown);
        QCOMPARE(f.form->LogTimer->isActive(), ticking);
        if (ticking)
            QCOMPARE(f.form->LogTimer->interval(), period * 60000);
        const QString warning =
            QStringLiteral("Logging is on with period %1: no line will be written until a period is set !!!").arg(period);
        QCOMPARE(f.memoLines().contains(warning), !ticking);
        QCOMPARE(configValue(f, "Config", "PeriodLog"), stored);
    }

    // With a stored period of 0, "Enable" says that nothing will be logged;
    // a period set with the arrows starts the ticks.
    void periodZeroUntilSet()
    {
        ControllerFixture f(QStringLiteral("[Config]\nEnableLog=0\nPeriodLog=0\n"));
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        const QString warning =
            QStringLiteral("Logging is on with period 0: no line will be written until a period is set !!!");
        QVERIFY(!f.memoLines().contains(warning));

        form.MEnableLog->trigger();
        QVERIFY(form.Config.EnableLog);
        QVERIFY(!form.LogTimer->isActive());
        QCOMPARE(f.memoLines().constLast(), warning);

        form.UpDownPeriod->setValue(5);
        QCOMPARE(form.Config.PeriodLog, 5);
        QVERIFY(form.LogTimer->isActive());
        QCOMPARE(form.LogTimer->interval(), 5 * 60000);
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

    // The first tick of a day creates the file with its date line and
    // header and switches the short date to dd.MM.yyyy; a later tick adds
    // one line; a tick after midnight starts the next day's file.
    void logTicks()
    {
        Monitored m;
        QVERIFY(m.ready());
        m.form().Config.LogFile = m.fixture.home() + QStringLiteral("/RurarAde.log");
        const QString day1 = m.fixture.home() + QStringLiteral("/RurarAde_2024_03_05.log");
        const QString day2 = m.fixture.home() + QStringLiteral("/RurarAde_2024_03_06.log");
        displayFormats().shortDate = QStringLiteral("yyyy-MM-dd");
        const QByteArray head = "05.03.2024\r\n    Time\tTemp\tRH\tEMC\r\n";

        m.tick(QDateTime(QDate(2024, 3, 5), QTime(14, 5, 0)));
        QCOMPARE(readFile(day1), head + "14:05:00\t23.5\t61.2\t11.8\r\n");
        QCOMPARE(displayFormats().shortDate, QStringLiteral("dd.MM.yyyy"));

        m.peer.setRewrite(answers({236, 610, 119, 0}));
        m.tick(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 58)));
        QCOMPARE(readFile(day1), head + "14:05:00\t23.5\t61.2\t11.8\r\n23:59:58\t23.6\t61.0\t11.9\r\n");

        // A probe fault gives "error" in every reading column.
        m.peer.setRewrite(answers({236, 610, 119, 0x10}));
        m.tick(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 30)));
        QCOMPARE(readFile(day2), QByteArray("06.03.2024\r\n    Time\tTemp\tRH\tEMC\r\n00:00:30\terror\terror\terror\r\n"));
        QCOMPARE(readFile(day1).count('\n'), 4);
        QVERIFY(m.fixture.ui.errors.isEmpty());
        QVERIFY(!m.fixture.memoText().contains(QStringLiteral("Any errors in measure !!!")));
    }

    // A failed read adds the status line and touches no file, even one
    // that does not exist yet.
    void failedReadWritesNothing()
    {
        Monitored m;
        QVERIFY(m.ready());
        m.form().Config.LogFile = m.fixture.home() + QStringLiteral("/RurarAde.log");
        m.peer.setRewrite(answers({235, 612, -1, 0}));
        m.tick(QDateTime(QDate(2024, 3, 5), QTime(14, 5, 0)));
        QCOMPARE(m.fixture.memoLines().last(), QStringLiteral("Any errors in measure !!!"));
        QVERIFY(!QFileInfo::exists(m.fixture.home() + QStringLiteral("/RurarAde_2024_03_05.log")));

        m.peer.setRewrite(answers({235, 612, 118, 0}));
        m.tick(QDateTime(QDate(2024, 3, 5), QTime(14, 15, 0)));
        const QByteArray written = readFile(m.fixture.home() + QStringLiteral("/RurarAde_2024_03_05.log"));
        m.peer.setRewrite(answers({235, 612, 118, -1}));
        m.tick(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 0)));
        QCOMPARE(m.fixture.memoLines().last(), QStringLiteral("Any errors in measure !!!"));
        QCOMPARE(readFile(m.fixture.home() + QStringLiteral("/RurarAde_2024_03_05.log")), written);
    }

    // A file that cannot be written is reported in the memo and once in a
    // notice that blocks nothing, never in a box; logging stays on, the
    // next tick tries again, and a good tick clears the error so that the
    // next one is noticed again.
    void fileErrorKeepsLogging()
    {
        Monitored m(QStringLiteral("[Config]\nEnableLog=1\n"));
        QVERIFY(m.ready());
        QVERIFY(m.form().LogTimer->isActive());
        const QString blocked = m.fixture.home() + QStringLiteral("/RurarAde_2024_03_05.log");
        QVERIFY(QDir().mkpath(blocked + QStringLiteral("/keep")));
        m.form().Config.LogFile = m.fixture.home() + QStringLiteral("/RurarAde.log");
        const TestUi &ui = m.fixture.ui;
        m.tick(QDateTime(QDate(2024, 3, 5), QTime(14, 5, 0)));
        m.tick(QDateTime(QDate(2024, 3, 5), QTime(14, 10, 0)));
        QVERIFY(ui.errors.isEmpty());
        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(ui.notices.size(), 1);
        QVERIFY(ui.notices.first().contains(blocked));
        const QString line = m.fixture.memoLines().last();
        QVERIFY2(line.startsWith(QLatin1String("Log tick: ")) && line.contains(blocked) && line.endsWith(QLatin1String(" !!!")),
                 qPrintable(line));
        QVERIFY(m.form().LogTimer->isActive());
        QVERIFY(m.form().Config.EnableLog);

        QVERIFY(QDir(blocked).removeRecursively());
        m.tick(QDateTime(QDate(2024, 3, 5), QTime(14, 15, 0)));
        QCOMPARE(ui.notices.size(), 1);
        QVERIFY(readFile(blocked).endsWith("14:15:00\t23.5\t61.2\t11.8\r\n"));

        QVERIFY(QFile::remove(blocked));
        QVERIFY(QDir().mkpath(blocked + QStringLiteral("/keep")));
        m.tick(QDateTime(QDate(2024, 3, 5), QTime(14, 20, 0)));
        QCOMPARE(ui.notices.size(), 2);
        QVERIFY(ui.errors.isEmpty());
    }

    // The log's timer fires for real: the error of one tick does not stop
    // the next from running.
    void timerKeepsTickingAfterAnError()
    {
        Monitored m(QStringLiteral("[Config]\nEnableLog=1\n"));
        QVERIFY(m.ready());
        const QString daily = dailyLogFileName(m.fixture.home() + QStringLiteral("/RurarAde.log"), QDate::currentDate());
        QVERIFY(QDir().mkpath(daily + QStringLiteral("/keep")));
        m.form().Config.LogFile = m.fixture.home() + QStringLiteral("/RurarAde.log");
        m.form().LogTimer->setInterval(50);
        QTRY_VERIFY_WITH_TIMEOUT(m.fixture.memoText().count(QLatin1String("Log tick: ")) >= 2, 20000);
        QCOMPARE(m.fixture.ui.notices.size(), 1);
        QVERIFY(QDir(daily).removeRecursively());
        QTRY_VERIFY_WITH_TIMEOUT(readFile(daily).count("\r\n") >= 3, 20000);
        QVERIFY(m.form().LogTimer->isActive());
        QVERIFY(m.fixture.ui.errors.isEmpty());
    }

    // The tray refresh with a clock the device cannot hold, and with the
    // link gone: memo lines and one notice each, no box.
    void trayRefreshErrorsAreNotices()
    {
        Monitored m;
        QVERIFY(m.ready());
        const DevicePeer::Rewrite good = answers({235, 612, 118, 0});
        m.peer.setRewrite([good](const QByteArray &request, const QByteArray &reply) {
            if (DevicePeer::requestCommand(request) == zavsim::ComTimePC && DevicePeer::requestIndex(request) == 4)
                return DevicePeer::shortReply(0xE1, zavsim::ComTimePC, 4, 0x13);     // month 13
            return good(request, reply);
        });
        m.refresh();
        m.refresh();
        QCOMPARE(m.fixture.ui.notices, QStringList{QStringLiteral("Tray refresh: The device returned an invalid date and time.")});
        QCOMPARE(m.fixture.memoText().count(QLatin1String("Tray refresh: The device returned an invalid date and time. !!!")), 2);

        useSerialPort(m.form(), m.fixture.home() + QStringLiteral("/no-such-port"));
        m.refresh();
        m.refresh();
        QCOMPARE(m.fixture.ui.notices.size(), 2);
        QVERIFY2(m.fixture.ui.notices.last().startsWith(QLatin1String("Tray refresh: Error while connecting: ")),
                 qPrintable(m.fixture.ui.notices.last()));
        QVERIFY(m.fixture.ui.errors.isEmpty());
        QVERIFY(m.fixture.ui.messages.isEmpty());

        // a good refresh clears both: the next failure is noticed again
        useSerialPort(m.form(), m.peer.ptyPath());
        m.peer.setRewrite(good);
        m.refresh();
        QCOMPARE(m.fixture.ui.notices.size(), 2);
        useSerialPort(m.form(), m.fixture.home() + QStringLiteral("/no-such-port"));
        m.refresh();
        QCOMPARE(m.fixture.ui.notices.size(), 3);
    }

    // A command keeps its box.
    void commandErrorsKeepTheirBox()
    {
        Monitored m;
        QVERIFY(m.ready());
        useSerialPort(m.form(), m.fixture.home() + QStringLiteral("/no-such-port"));
        m.form().MClockRead->trigger();
        QCOMPARE(m.fixture.ui.messages.size(), 1);
        QVERIFY(m.fixture.ui.notices.isEmpty());
    }

    // The refresh reads the clock and the readings and shows the marked
    // lines for 15 seconds, aligned after the placement.
    void osdRefresh()
    {
        Monitored m;
        QVERIFY(m.ready());
        displayFormats().shortDate = QStringLiteral("dd.MM.yyyy");
        m.refresh();
        const TOSD &osd = *m.form().OSD;
        QCOMPARE(osd.Text(), kAllFive);
        QVERIFY(osd.IsShowing());
        QCOMPARE(osd.Alignment(), int(TOSD::AlignRight));
        QCOMPARE(m.form().DeviceTime, QDateTime(QDate(2024, 3, 5), QTime(14, 5)));

        m.form().MDate->trigger();
        m.form().MRH1->trigger();
        m.form().PositionItems.at(4)->trigger();
        m.refresh();
        QCOMPARE(osd.Text(), QStringLiteral("14:05\rTemp 23.5\u00B0C\rEMC 11.8%\r"));
        QCOMPARE(osd.Alignment(), int(TOSD::AlignCenter));

        // With no line marked nothing new is shown: the last text stays
        // until its time runs out.
        for (QAction *item : {m.form().MTime, m.form().MTemp1, m.form().MEMC1})
            item->trigger();
        m.refresh();
        QCOMPARE(osd.Text(), QStringLiteral("14:05\rTemp 23.5\u00B0C\rEMC 11.8%\r"));
    }

    // Failed reads do not stop the refresh: before any clock read the time
    // reads 00:00 and the date 30.12.1899; the panels show what they hold.
    void osdRefreshWithoutAnswers()
    {
        Monitored m;
        QVERIFY(m.ready());
        displayFormats().shortDate = QStringLiteral("dd.MM.yyyy");
        m.peer.setRewrite(answers({235, 612, 118, 0}, false));
        m.refresh();
        QCOMPARE(m.form().OSD->Text(), QStringLiteral("00:00\r30.12.1899\rTemp 23.5\u00B0C\rRH 61.2%\rEMC 11.8%\r"));
        QVERIFY(m.form().OSD->IsShowing());
    }

    // Entering tray mode refreshes the display at once.
    void trayEntryRefreshes()
    {
        Monitored m;
        QVERIFY(m.ready());
        displayFormats().shortDate = QStringLiteral("dd.MM.yyyy");
        m.form().MHide->trigger();
        QCOMPARE(m.form().OSD->Text(), kAllFive);
        QVERIFY(m.form().OSD->IsShowing());
        QVERIFY(m.form().TimerOSD->isActive());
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
    void osdSettingsRoundTrip_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("display shown") << true;
        // A run that never shows the display writes back what it read.
        QTest::newRow("display never made") << false;
    }
    void osdSettingsRoundTrip()
    {
        QFETCH(bool, shown);
        ControllerFixture f(QStringLiteral("[OSD]\nFontName=DejaVu Sans\nSize=20\nStyle=Italic|Bold\nColor=255\n"
                                           "Position=3\nTop=7\nLeft=9\n"));
        QVERIFY(f.start());
        // The display is made at its first use, with the settings read.
        QVERIFY(!f.form->OSD);
        QVERIFY(f.form->PositionItems.at(3)->isChecked());
        if (shown) {
            const TOSD &osd = f.form->osdDisplay();
            QCOMPARE(f.form->OSD, &osd);
            QCOMPARE(osd.Font().family(), QStringLiteral("DejaVu Sans"));
            QCOMPARE(osd.Font().pointSize(), 20);
            QVERIFY(osd.Font().bold());
            QVERIFY(osd.Font().italic());
            QVERIFY(!osd.Font().underline());
            QCOMPARE(osd.Color(), QColor(255, 0, 0));
            QCOMPARE(osd.Position(), 3);
            QCOMPARE(osd.ExactTop(), 7);
            QCOMPARE(osd.ExactLeft(), 9);
        }

        f.close();
        QVERIFY(!f.form->OSD);
        QCOMPARE(configValue(f, "OSD", "FontName"), QStringLiteral("DejaVu Sans"));
        QCOMPARE(configValue(f, "OSD", "Size"), QStringLiteral("20"));
        QCOMPARE(configValue(f, "OSD", "Style"), QStringLiteral("Bold|Italic"));
        QCOMPARE(configValue(f, "OSD", "Color"), QStringLiteral("255"));
        QCOMPARE(configValue(f, "OSD", "Position"), QStringLiteral("3"));
        QCOMPARE(configValue(f, "OSD", "Top"), QStringLiteral("7"));
        QCOMPARE(configValue(f, "OSD", "Left"), QStringLiteral("9"));
    }

    // A new settings file gets the readable look with its ring; a look
    // stored before the ring came keeps its plain letters, and an Outline
    // key decides for itself.
    void osdOutlineFollowsTheStoredLook_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("outline");
        QTest::newRow("new settings file") << QString() << true;
        QTest::newRow("look stored without the ring")
            << QStringLiteral("[OSD]\nFontName=Times New Roman\nSize=12\nStyle=\nColor=32768\n") << false;
        QTest::newRow("colour stored alone") << QStringLiteral("[OSD]\nColor=32768\n") << false;
        QTest::newRow("ring stored off") << QStringLiteral("[OSD]\nOutline=0\n") << false;
        QTest::newRow("ring stored on") << QStringLiteral("[OSD]\nFontName=Times New Roman\nOutline=1\n") << true;
    }
    void osdOutlineFollowsTheStoredLook()
    {
        QFETCH(QString, settings);
        QFETCH(bool, outline);
        ControllerFixture f(settings);
        QVERIFY(f.start());
        QCOMPARE(f.form->osdDisplay().Outline(), outline);
        if (!settings.isEmpty())
            QCOMPARE(f.form->OSD->Font().family(),
                     settings.contains(QStringLiteral("Times")) ? QStringLiteral("Times New Roman")
                                                                : QStringLiteral("DejaVu Sans"));
        f.close();
        QCOMPARE(configValue(f, "OSD", "Outline"), QString::number(int(outline)));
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
        QCOMPARE(offered.family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(offered.pointSize(), 20);
        QVERIFY(offered.bold());
        QCOMPARE(offeredColor, QColor(0, 255, 0));
        // Chosen before the display was ever shown: it is made with them.
        QVERIFY(!form.OSD);
        QCOMPARE(form.osdDisplay().Font().family(), QStringLiteral("DejaVu Serif"));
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
        QVERIFY(form.PositionItems.at(1)->isChecked());
        form.PositionItems.at(2)->trigger();
        QVERIFY(!form.OSD);
        QCOMPARE(form.osdDisplay().Position(), 2);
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
