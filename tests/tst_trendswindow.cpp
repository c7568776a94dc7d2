// The Trends window: opened from the main window's menu, fed by the log and
// by Live reads, drawing, zooming, exporting.
#include "ControllerFixture.h"
#include "DevicePeer.h"
#include "DeviceTestSupport.h"
#include "TestFiles.h"

#include "measurements/MeasurementLog.h"
#include "monitor/PanelSonda.h"
#include "monitor/TrendsLibrary.h"
#include "trends/TrendChart.h"
#include "trends/TrendChartView.h"
#include "trends/TrendsWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>
#include <QDateTimeAxis>
#include <QImage>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

namespace {
// A main window on a simulated display, its log in the test's home folder.
struct Monitored {
    Monitored()
    {
        peerStarted = peer.start();
        started = fixture.start();
        if (started) {
            useSerialPort(*fixture.form, peer.ptyPath());
            fixture.form->Config.LogFile = fixture.home() + QStringLiteral("/kiln.log");
        }
    }
    bool ready() const { return peerStarted && started; }
    TFormConfigZudured &form() { return *fixture.form; }
    TrendsWindow *openTrends()
    {
        form().MTrends->trigger();
        return form().findChild<TrendsWindow *>();
    }
    float caption(TPanelSonda *panel) { return panel->Caption().toFloat(); }

    DevicePeer peer;
    ControllerFixture fixture;
    bool peerStarted = false;
    bool started = false;
};

// Three days of the log at two lines an hour, with a few bad lines.
QString writeThreeDays(const QString &folder)
{
    const QString log = folder + QStringLiteral("/kiln.log");
    for (int day = 0; day < 3; ++day)
        for (int half = 0; half < 48; ++half) {
            const QDateTime when(QDate(2026, 12, 30).addDays(day), QTime(half / 2, half % 2 * 30));
            appendLogLine(log, when, QString::number(40 + half / 4.0, 'f', 1), half == 10 ? "error" : "60.0", "12.5");
        }
    const QString middle = dailyLogFileName(log, QDate(2026, 12, 31));
    writeAll(middle, readAll(middle) + "12:00:00\t1\t2\r\nnot a line\r\n");
    return log;
}
QPushButton *buttonCalled(QWidget &window, const char *text)
{
    for (QPushButton *button : window.findChildren<QPushButton *>())
        if (button->text() == QLatin1String(text))
            return button;
    return nullptr;
}
} // namespace

class TestTrendsWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The window is made at its first use, not at start-up; Ctrl+T opens it.
    void madeAtFirstUse()
    {
        Monitored m;
        QVERIFY(m.ready());
        QVERIFY(!m.form().findChild<TrendsWindow *>());
        QCOMPARE(m.form().MTrends->text().remove(QLatin1Char('&')), QStringLiteral("Trends…"));
        QCOMPARE(m.form().MTrends->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
        TrendsWindow *window = m.openTrends();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        m.form().MTrends->trigger();
        QCOMPARE(m.form().findChildren<TrendsWindow *>().size(), 1);
    }

    // A Trends library that is missing, is no plugin or serves another
    // version of the window's interface is never run: the operator is told
    // which and why, and the window opens once the right one is in place.
    void libraryMissingOrOfAnotherVersion_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("told");
        QTest::newRow("missing") << QString() << QStringLiteral("libzudured_trends.so is missing.");
        QTest::newRow("no plugin") << QStringLiteral("text") << QStringLiteral("is not a plugin of this program");
        QTest::newRow("another version") << QStringLiteral(ZUDURED_OTHER_TRENDS_DIR)
                                         << QStringLiteral("is of another version: it serves "
                                                           "org.zudured.TrendsPlugin/0, this program needs "
                                                           "org.zudured.TrendsPlugin/1.");
    }
    void libraryMissingOrOfAnotherVersion()
    {
        QFETCH(QString, folder);
        QFETCH(QString, told);
        Monitored m;
        QVERIFY(m.ready());
        QTemporaryDir empty;
        if (folder.isEmpty()) {
            folder = empty.path();
        } else if (folder == QLatin1String("text")) {
            folder = empty.path();
            writeAll(empty.filePath(QStringLiteral("libzudured_trends.so")), "not a library\n");
        }
        setTrendsLibraryFolder(folder);
        QVERIFY(!m.openTrends());
        QCOMPARE(m.fixture.ui.errors.size(), 1);
        QVERIFY2(m.fixture.ui.errors.first().startsWith(QStringLiteral("The Trends window cannot be loaded: ")),
                 qPrintable(m.fixture.ui.errors.first()));
        QVERIFY2(m.fixture.ui.errors.first().contains(told), qPrintable(m.fixture.ui.errors.first()));

        setTrendsLibraryFolder(QStringLiteral(ZUDURED_TRENDS_DIR));
        QVERIFY(m.openTrends());
        QCOMPARE(m.fixture.ui.errors.size(), 1);
    }

    // While logging is on, every line the log writes reaches the plot at
    // once, with the values the panels show.
    void liveAppendFromLog()
    {
        Monitored m;
        QVERIFY(m.ready());
        m.form().MEnableLog->trigger();
        TrendsWindow *window = m.openTrends();
        QVERIFY(window);
        // The day has no file yet: one gap row, which the first line replaces.
        QCOMPARE(window->data().size(), size_t(1));
        QVERIFY(window->data().isGap(0));
        const QDate today = QDate::currentDate();
        m.form().PcClock = [today] { return QDateTime(today, QTime(0, 10)); };
        m.form().runGuarded([&m] { m.form().LogTimerTimer(); });
        QCOMPARE(m.form().TransferError, false);
        QCOMPARE(window->data().size(), size_t(1));
        QVERIFY(!window->data().isGap(0));
        QCOMPARE(window->data().temp.back(), m.caption(m.form().PanelSondaTemp));
        QCOMPARE(window->data().rh.back(), m.caption(m.form().PanelSondaRH));
        QCOMPARE(window->data().emc.back(), m.caption(m.form().PanelSondaEMC));
        QCOMPARE(window->data().skipped, 0);
        QCOMPARE(window->chart()->drawnPoints(TrendChart::Temp), 1);
        m.form().PcClock = [today] { return QDateTime(today, QTime(12, 0)); };
        m.form().runGuarded([&m] { m.form().LogTimerTimer(); });
        QCOMPARE(window->chart()->drawnPoints(TrendChart::RH), 2);
        // What the window holds is what the file holds.
        window->reload();
        QCOMPARE(window->data().size(), size_t(2));
        QCOMPARE(window->data().skipped, 0);
        // After midnight "Today" is the new day, with the line once.
        const QDate tomorrow = today.addDays(1);
        m.form().PcClock = [tomorrow] { return QDateTime(tomorrow, QTime(0, 5)); };
        m.form().runGuarded([&m] { m.form().LogTimerTimer(); });
        QCOMPARE(window->dayRange().from, tomorrow);
        // The date fields move on with it.
        for (const QDateEdit *edit : window->findChildren<QDateEdit *>())
            QCOMPARE(edit->date(), tomorrow);
        QCOMPARE(window->data().size(), size_t(1));
        QCOMPARE(window->data().time[0], QDateTime(tomorrow, QTime(0, 5)).toMSecsSinceEpoch());
    }

    // With logging off, Live reads the measurements every few seconds and
    // plots them without writing the log.
    void liveReadsWithoutLog()
    {
        Monitored m;
        QVERIFY(m.ready());
        TrendsWindow *window = m.openTrends();
        QVERIFY(window);
        auto *live = window->findChild<QCheckBox *>(QStringLiteral("CheckBoxLive"));
        auto *seconds = window->findChild<QSpinBox *>();
        QVERIFY(live && seconds);
        QCOMPARE(seconds->value(), 10);
        seconds->setValue(1);
        live->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(window->chart()->drawnPoints(TrendChart::EMC) >= 2, 10000);
        live->setChecked(false);
        QCOMPARE(window->data().temp.back(), m.caption(m.form().PanelSondaTemp));
        QVERIFY(!QFile::exists(dailyLogFileName(m.form().Config.LogFile, QDate::currentDate())));
    }

    // A chosen range over a year end: gaps for "error", damaged lines
    // counted in the footer, series toggles, zoom and reset, exports.
    void chosenRange()
    {
        Monitored m;
        QVERIFY(m.ready());
        m.form().Config.LogFile = writeThreeDays(m.fixture.home());
        TrendsWindow *window = m.openTrends();
        QVERIFY(window);
        window->setRange(trends::RangeChoice::Chosen, QDate(2026, 12, 30), QDate(2027, 1, 1));
        QCOMPARE(window->data().size(), size_t(144));
        QVERIFY(std::isnan(window->data().rh[10]));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("LabelSkipped"))->text(), QStringLiteral("2 lines skipped"));
        TrendChart *chart = window->chart();
        QCOMPARE(chart->shownFrom(), QDateTime(QDate(2026, 12, 30), QTime(0, 0)).toMSecsSinceEpoch());
        QCOMPARE(chart->shownTo(), QDateTime(QDate(2027, 1, 2), QTime(0, 0)).toMSecsSinceEpoch());
        QTRY_COMPARE(chart->drawnPoints(TrendChart::Temp), 144);
        QCOMPARE(chart->drawnPoints(TrendChart::RH), 141);

        window->findChild<QCheckBox *>(QStringLiteral("CheckBoxRH"))->setChecked(false);
        for (const QAbstractSeries *s : chart->series())
            if (s->name() == QLatin1String("RH"))
                QVERIFY(!s->isVisible());

        // The wheel zooms the time axis around the pointer; Home resets.
        auto *view = window->findChild<TrendChartView *>();
        QVERIFY(view);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const qint64 span = chart->shownTo() - chart->shownFrom();
        const QPoint middle = view->mapFromScene(chart->mapToScene(chart->plotArea().center()));
        QWheelEvent wheel(middle, view->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        QCOMPARE(chart->shownTo() - chart->shownFrom(), qint64(span * 0.8));
        // The read-out names the three values of the row under the pointer.
        QTest::mouseMove(view->viewport(), middle);
        QTRY_VERIFY(window->findChild<QLabel *>(QStringLiteral("LabelReadout"))->text().contains(QStringLiteral("Temp ")));
        QVERIFY(window->findChild<QLabel *>(QStringLiteral("LabelReadout"))->text().contains(QStringLiteral("31.12.2026")));
        QTest::keyClick(view, Qt::Key_Home);
        view->zoomTime(0.25, chart->shownFrom() + span / 2);
        QCOMPARE(chart->shownTo() - chart->shownFrom(), span / 4);
        QTRY_VERIFY(chart->drawnPoints(TrendChart::Temp) < 144);
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(chart->shownTo() - chart->shownFrom(), span);

        // The CSV holds the shown range, the picture the window's plot.
        view->zoomTime(1.0 / 3, chart->shownFrom());
        QString error;
        const QString csv = m.fixture.home() + QStringLiteral("/day.csv");
        QVERIFY2(window->exportCsv(csv, error), qPrintable(error));
        const QList<QByteArray> lines = readAll(csv).split('\n');
        QCOMPARE(lines.size(), 1 + 48 + 1);
        QCOMPARE(lines[1], QByteArray("2026-12-30T00:00:00,40.0,60.0,12.5,ok"));
        QCOMPARE(lines[11], QByteArray("2026-12-30T05:00:00,42.5,,12.5,error"));
        // Through the button the footer says where the file went.
        const QString exported = m.fixture.home() + QStringLiteral("/export.csv");
        m.fixture.ui.saveAnswers << exported;
        QTest::mouseClick(buttonCalled(*window, "Export CSV"), Qt::LeftButton);
        QVERIFY(QFile::exists(exported));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("LabelReadout"))->text(),
                 QStringLiteral("CSV written to ") + exported);
        const QString png = m.fixture.home() + QStringLiteral("/plot.png");
        QVERIFY2(window->savePicture(png, error), qPrintable(error));
        QVERIFY(!QImage(png).isNull());
        const QString svg = m.fixture.home() + QStringLiteral("/plot.svg");
        QVERIFY2(window->savePicture(svg, error), qPrintable(error));
        QVERIFY(readAll(svg).contains("<svg"));
        QVERIFY(!window->savePicture(m.fixture.home() + QStringLiteral("/no/such/folder/x.png"), error));
    }

    // Value axes step by 1, 2, 2.5 or 5 times a power of ten, every tick
    // a multiple of the step, labelled with its exact value.
    void niceAxis_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<bool>("nonNegative");
        QTest::newRow("kiln warm-up") << 41.3 << 58.9 << false;
        QTest::newRow("narrow") << 21.1 << 21.4 << false;
        QTest::newRow("one value") << 50.0 << 50.0 << false;
        QTest::newRow("below zero") << -12.4 << 3.2 << false;
        QTest::newRow("humidity") << 35.0 << 97.5 << true;
        QTest::newRow("emc") << 8.1 << 14.9 << true;
        QTest::newRow("wide") << -40.0 << 1200.0 << false;
    }
    void niceAxis()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, nonNegative);
        const trends::ValueScale scale = trends::niceScale(low, high, nonNegative);
        QVERIFY(scale.steps >= 1 && scale.steps <= 7);
        QVERIFY(scale.first <= low && scale.first + scale.steps * scale.step >= high);
        if (nonNegative)
            QVERIFY(scale.first >= 0);
        const double power = std::pow(10.0, std::floor(std::log10(scale.step)));
        const double mantissa = scale.step / power;
        QVERIFY2(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 || std::abs(mantissa - 2.5) < 1e-9
                     || std::abs(mantissa - 5) < 1e-9,
                 qPrintable(QString::number(scale.step)));
        for (int i = 0; i <= scale.steps; ++i) {
            const double tick = scale.first + i * scale.step;
            const double ratio = tick / scale.step;
            QVERIFY(std::abs(ratio - std::round(ratio)) < 1e-9);
            // The label reads back as the tick's value.
            const QString label = QString::asprintf(qPrintable(QStringLiteral("%.") + QString::number(scale.decimals)
                                                               + QLatin1Char('f')),
                                                    tick);
            QVERIFY2(std::abs(label.toDouble() - tick) < 1e-9, qPrintable(label));
        }
    }

    // The year shows whenever the shown range reaches into another one.
    void timeLabelsNameTheYear_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<bool>("year");
        const QDateTime newYear(QDate(2027, 1, 1), QTime(0, 0));
        QTest::newRow("one day") << newYear.addDays(-1) << newYear << false;
        QTest::newRow("hours over midnight") << newYear.addSecs(-3600) << newYear.addSecs(3600) << true;
        QTest::newRow("three days over the year's end") << newYear.addDays(-2) << newYear.addDays(1) << true;
        QTest::newRow("a week in March") << QDateTime(QDate(2026, 3, 1), QTime(0, 0))
                                         << QDateTime(QDate(2026, 3, 8), QTime(0, 0)) << false;
        QTest::newRow("two weeks over the year's end") << newYear.addDays(-7) << newYear.addDays(7) << true;
        QTest::newRow("part days over the year's end") << newYear.addSecs(-50 * 3600) << newYear.addSecs(3 * 3600)
                                                       << true;
    }
    void timeLabelsNameTheYear()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(bool, year);
        const QString format = trends::timeLabelFormat(from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch());
        QCOMPARE(format.contains(QStringLiteral("yyyy")), year);
    }

    // A range without a measurement says so in the plot; the date fields
    // show the days of every choice; one damaged line is one line.
    void emptyRangeAndFooter()
    {
        Monitored m;
        QVERIFY(m.ready());
        TrendsWindow *window = m.openTrends();
        QVERIFY(window);
        window->setRange(trends::RangeChoice::Last7Days);
        const QDate today = QDate::currentDate();
        const QList<QDateEdit *> edits = window->findChildren<QDateEdit *>();
        QCOMPARE(edits.size(), 2);
        QCOMPARE(edits[0]->date(), today.addDays(-6));
        QCOMPARE(edits[1]->date(), today);
        QCOMPARE(window->chart()->emptyText(), QStringLiteral("No measurements logged between %1 and %2")
                                                   .arg(today.addDays(-6).toString(Qt::ISODate),
                                                        today.toString(Qt::ISODate)));
        // A line the log writes fills the plot; one bad line is counted.
        window->appendLine(QDateTime::currentDateTime(), QStringLiteral("21.5"), QStringLiteral("55.0"),
                           QStringLiteral("10.5"));
        QVERIFY(window->chart()->emptyText().isEmpty());
        window->appendLine(QDateTime::currentDateTime().addSecs(60), QStringLiteral("x"), QStringLiteral("55.0"),
                           QStringLiteral("10.5"));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("LabelSkipped"))->text(), QStringLiteral("1 line skipped"));
    }

    // Escape and Ctrl+W close the Trends window and the Help window.
    void keysClose_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape);
        QTest::newRow("Ctrl+W") << QKeySequence(Qt::CTRL | Qt::Key_W);
    }
    void keysClose()
    {
        QFETCH(QKeySequence, keys);
        Monitored m;
        QVERIFY(m.ready());
        TrendsWindow *window = m.openTrends();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keySequence(window, keys);
        QTRY_VERIFY(!window->isVisible());

        m.form().HelpFolder = QFileInfo(QStringLiteral(ZUDURED_PATH)).absolutePath() + QStringLiteral("/Help");
        m.form().MHelp1->trigger();
        auto *help = m.form().findChild<QWidget *>(QStringLiteral("FormHelp"));
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowActive(help));
        QTest::keySequence(help, keys);
        QTRY_VERIFY(!help->isVisible());
    }
};

QTEST_MAIN(TestTrendsWindow)
#include "tst_trendswindow.moc"
