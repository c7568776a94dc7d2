/*
 * Drives the probe panel through its setters, simulated mouse presses and popup actions, then
 * checks caption, colour and requests. Values and states set from outside show at once, while
 * operator input is recorded as a request for the panel's user to collect. An arrow press changes
 * the value and locks it against further writes until setRequestValue(false); a popup choice
 * leaves the state alone. The number format depends on the global displayFormats(), reset before
 * each test. The last test checks the three panels inside the real main window.
 */
#include "ControllerFixture.h"

#include "settings/DisplayFormats.h"
#include "monitor/PanelSonda.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QtTest>

// Lets the state travel through the QTest data tables.
Q_DECLARE_METATYPE(TSondaState)

namespace {
// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Declare the counter after its widget: it is then destroyed first, and Qt drops its event
    // filter with it.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// The upper half counts up and the lower half down; the points lie 2 pixels inside the top and
// bottom edges.
void pressArrow(TUpDown *arrows, bool up)
{
    QTest::mousePress(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, up ? 2 : arrows->height() - 3));
}

// The release point is the upper half even after a press on the lower one. The press has already
// chosen the direction, and the release just ends it.
void releaseArrow(TUpDown *arrows)
{
    QTest::mouseRelease(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, 2));
}

void clickArrow(TUpDown *arrows, bool up)
{
    pressArrow(arrows, up);
    releaseArrow(arrows);
}

// In menu order: off, on, pasiv, activ. The expected lists in the tables below use the same order.
QList<bool> enabledEntries(const TPanelSonda &panel)
{
    QList<bool> result;
    for (QAction *entry : panel.PopupMenu()->actions())
        result << entry->isEnabled();
    return result;
}
} // namespace

class TestPanelSonda : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test, so the comma set by formatUsesTheLocaleSeparator does not leak into
    // the others.
    void init() { displayFormats().decimalSeparator = QLatin1Char('.'); }

    void formatsByDecimalPlaces_data();
    void formatsByDecimalPlaces();
    void formatMatchesPrintfForEveryValue();
    void formatUsesTheLocaleSeparator();

    void newPanel();
    void stateSetsCaptionAndColour_data();
    void stateSetsCaptionAndColour();
    void valueIsKeptThroughOffAndError();
    void unknownStateOnlyRepaints();
    void unchangedWritesDoNotRepaint();
    void colourChangeActsAtOnce();

    void lockLevels_data();
    void lockLevels();
    void lockLevelWithoutPopupTouchesNoMenu();

    void arrowsLockTheValueUntilTakenOver();
    void arrowsStopAtTheirRange();
    void arrowsFollowTheValue();
    void popupRecordsTheRequest();
    void popupEntriesFollowTheState_data();
    void popupEntriesFollowTheState();
    void itemsAreCopiedAndRecaptionThePopup();
    void optionsRemovedDestroyTheAids();

    void mainWindowPanels();
};

void TestPanelSonda::formatsByDecimalPlaces_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("dp");
    QTest::addColumn<QString>("text");
    QTest::newRow("23.5") << 235 << 1 << "23.5";
    QTest::newRow("0.5") << 5 << 1 << "0.5";
    // The sign must survive although the whole part is zero: -5 / 10 is 0 in integers, which alone
    // would give "0.5".
    QTest::newRow("-0.5") << -5 << 1 << "-0.5";
    QTest::newRow("zero") << 0 << 1 << "0.0";
    QTest::newRow("-5.3") << -53 << 1 << "-5.3";
    QTest::newRow("45.12") << 4512 << 2 << "45.12";
    QTest::newRow("-0.05") << -5 << 2 << "-0.05";
    QTest::newRow("1.234") << 1234 << 3 << "1.234";
    QTest::newRow("0.005") << 5 << 3 << "0.005";
    // The lowest 16-bit value has no positive counterpart in 16 bits, so turning it round before
    // splitting off the digits needs a wider type.
    QTest::newRow("lowest") << -32768 << 1 << "-3276.8";
    QTest::newRow("highest") << 32767 << 3 << "32.767";
    // Without decimals the number is filled with blanks to four characters.
    QTest::newRow("integer padded") << 42 << 0 << "  42";
    QTest::newRow("negative padded") << -5 << 0 << "  -5";
    // More than three decimal places are not supported and count as none.
    QTest::newRow("dp 4 as integer") << -5 << 4 << "  -5";
    QTest::newRow("dp 255 as integer") << 0 << 255 << "   0";
    // Four characters is a minimum width; a longer number is kept whole.
    QTest::newRow("never cut") << 12345 << 0 << "12345";
}

void TestPanelSonda::formatsByDecimalPlaces()
{
    QFETCH(int, value);
    QFETCH(int, dp);
    QFETCH(QString, text);
    QCOMPARE(FormatProbeValue(int16_t(value), uint8_t(dp)), text);
}

void TestPanelSonda::formatMatchesPrintfForEveryValue()
{
    const char *formats[] = {"%3.1f", "%2.2f", "%1.3f"};
    // One divisor and one format for each number of places; the index is dp - 1.
    const double divisors[] = {10, 100, 1000};
    for (int dp = 1; dp <= 3; ++dp) {
        // An int counter is needed: a 16-bit one could not pass 32767 and the loop would not end.
        for (int value = -32768; value <= 32767; ++value) {
            const QString expected = QString::asprintf(formats[dp - 1], value / divisors[dp - 1]);
            // Compares by hand and stops at the first difference, naming value and places. The
            // loops cover 3 * 65536 = 196608 cases.
            if (FormatProbeValue(int16_t(value), uint8_t(dp)) != expected)
                QFAIL(qPrintable(QStringLiteral("value %1 dp %2: %3 instead of %4")
                                     .arg(value)
                                     .arg(dp)
                                     .arg(FormatProbeValue(int16_t(value), uint8_t(dp)), expected)));
        }
    }
}

void TestPanelSonda::formatUsesTheLocaleSeparator()
{
    // The separator is read on each call, so a change acts on the next formatted value.
    displayFormats().decimalSeparator = QLatin1Char(',');
    QCOMPARE(FormatProbeValue(235, 1), QStringLiteral("23,5"));
    QCOMPARE(FormatProbeValue(-5, 2), QStringLiteral("-0,05"));
    QCOMPARE(FormatProbeValue(42, 0), QStringLiteral("  42"));
    QCOMPARE(DisplayFormats::fromLocale(QLocale(QLocale::German)).decimalSeparator, QLatin1Char(','));
}

void TestPanelSonda::newPanel()
{
    TPanelSonda panel;
    // A bare panel starts active with value 0, unlike the main window's panels, which are checked
    // as off at the end.
    QCOMPARE(panel.State(), sActiv);
    QCOMPARE(panel.Value(), int16_t(0));
    QCOMPARE(panel.DP(), uint8_t(1));
    QCOMPARE(panel.LockLevel(), uint8_t(0));
    QCOMPARE(panel.Options(), TSondaOptions(0));
    QVERIFY(!panel.RequestValue());
    QVERIFY(!panel.RequestState);
    QCOMPARE(panel.RequestedState, sOff);
    QVERIFY(panel.isEnabled());
    QCOMPARE(panel.size(), QSize(100, 30));
    QCOMPARE(panel.Caption(), QStringLiteral("0.0"));
    QCOMPARE(panel.backgroundColor(), panel.ColorActive());
    QCOMPARE(panel.ColorError(), QColor(128, 0, 0));
    QCOMPARE(panel.Items(), (QStringList{"off", "on", "pasiv", "activ", "error"}));
    QCOMPARE(panel.font().family(), QStringLiteral("System"));
    QCOMPARE(panel.font().pointSize(), 20);
    QVERIFY(panel.font().bold());
    QCOMPARE(panel.palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(!panel.UpDown());
    QVERIFY(!panel.PopupMenu());

    panel.setState(sOff);
    QCOMPARE(panel.Caption(), QStringLiteral("off"));
    QCOMPARE(panel.backgroundColor(), panel.ColorOff());
}

void TestPanelSonda::stateSetsCaptionAndColour_data()
{
    QTest::addColumn<TSondaState>("state");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("colour");     // 0 active, 1 passive, 2 off, 3 error
    QTest::newRow("off") << sOff << "off" << 2;
    QTest::newRow("passive") << sPasiv << "23.5" << 1;
    QTest::newRow("active") << sActiv << "23.5" << 0;
    QTest::newRow("error") << sError << "error" << 3;
}

void TestPanelSonda::stateSetsCaptionAndColour()
{
    QFETCH(TSondaState, state);
    QFETCH(QString, caption);
    QFETCH(int, colour);
    TPanelSonda panel;
    // Distinct colours, so that the test tells them apart.
    panel.setColorActive(QColor(1, 1, 1));
    panel.setColorPasive(QColor(2, 2, 2));
    panel.setColorOff(QColor(3, 3, 3));
    panel.setColorError(QColor(4, 4, 4));
    panel.setValue(235);
    // Starts from a different state, because writing the current state again does nothing and the
    // row would then test the starting look.
    panel.setState(state == sActiv ? sOff : sActiv);
    panel.setState(state);
    QCOMPARE(panel.Caption(), caption);
    // The test colours are 1 to 4 in the table's order, so index 2, "off", must show colour 3.
    QCOMPARE(panel.backgroundColor(), QColor(colour + 1, colour + 1, colour + 1));
}

void TestPanelSonda::valueIsKeptThroughOffAndError()
{
    TPanelSonda panel;
    panel.setValue(235);
    panel.setState(sError);
    // A value written during an error is stored but not shown; it appears as -5.3 once the panel
    // is active again.
    panel.setValue(-53);
    QCOMPARE(panel.Caption(), QStringLiteral("error"));
    panel.setState(sOff);
    QCOMPARE(panel.Caption(), QStringLiteral("off"));
    panel.setState(sActiv);
    QCOMPARE(panel.Caption(), QStringLiteral("-5.3"));
    // The raw -53 is formatted anew when the places change, here filled to four characters.
    panel.setDP(0);
    QCOMPARE(panel.Caption(), QStringLiteral(" -53"));
}

void TestPanelSonda::unknownStateOnlyRepaints()
{
    TPanelSonda panel;
    panel.setValue(235);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    PaintCounter paints(&panel);
    // 7 is no known state. Caption and colour stay as they were, but the panel is still painted
    // again.
    panel.setState(TSondaState(7));
    QCoreApplication::processEvents();
    QCOMPARE(panel.Caption(), QStringLiteral("23.5"));
    QCOMPARE(panel.backgroundColor(), panel.ColorActive());
    QVERIFY(paints.count > 0);
}

void TestPanelSonda::unchangedWritesDoNotRepaint()
{
    TPanelSonda panel;
    panel.setValue(235);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Clears the paint events left from showing the panel, which would otherwise be counted.
    QCoreApplication::processEvents();
    PaintCounter paints(&panel);
    panel.setValue(235);
    panel.setState(sActiv);
    panel.setDP(1);
    panel.setColorActive(panel.ColorActive());
    QCoreApplication::processEvents();
    QCOMPARE(paints.count, 0);
    // A real change must paint, which proves that the zero above did not come from a deaf counter.
    panel.setValue(236);
    QCoreApplication::processEvents();
    QVERIFY(paints.count > 0);
}

void TestPanelSonda::colourChangeActsAtOnce()
{
    TPanelSonda panel;
    panel.setState(sError);
    QCOMPARE(panel.Caption(), QStringLiteral("error"));
    QCOMPARE(panel.backgroundColor(), QColor(128, 0, 0));
    panel.setColorError(Qt::yellow);
    QCOMPARE(panel.backgroundColor(), QColor(Qt::yellow));
    // The panel is still in the error state, so a new active colour must not touch the background.
    panel.setColorActive(Qt::green);
    QCOMPARE(panel.backgroundColor(), QColor(Qt::yellow));
}

void TestPanelSonda::lockLevels_data()
{
    QTest::addColumn<QList<int>>("levels");     // written in this order
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("switchShown");     // popup entries "off" and "on"
    // A new panel already has level 0, so this write changes nothing and the panel stays enabled.
    QTest::newRow("0 on a new panel") << QList<int>{0} << true << true;
    QTest::newRow("1 hides off and on") << QList<int>{1} << true << false;
    QTest::newRow("2 shows them") << QList<int>{1, 2} << true << true;
    QTest::newRow("3 shows them") << QList<int>{1, 3} << true << true;
    QTest::newRow("4 disables") << QList<int>{4} << false << true;
    // Coming from 1, level 0 is a real change and disables the panel, as 4 and above do. The popup
    // is not touched, so "off" and "on" stay hidden from level 1.
    QTest::newRow("0 after 1 disables, keeps the entries") << QList<int>{1, 0} << false << false;
    QTest::newRow("5 then 0 stays disabled") << QList<int>{5, 0} << false << true;
    QTest::newRow("255 after 1") << QList<int>{1, 255} << false << false;
    // Levels 1 to 3 enable the panel again after a disabling level.
    QTest::newRow("2 after 5 enables") << QList<int>{5, 2} << true << true;
}

void TestPanelSonda::lockLevels()
{
    QFETCH(QList<int>, levels);
    QFETCH(bool, enabled);
    QFETCH(bool, switchShown);
    TPanelSonda panel;
    // Arrows and popup are created first, so that the levels have something to act on.
    panel.setOptions(opEditValue | opEditState);
    for (int level : levels)
        panel.setLockLevel(uint8_t(level));
    QCOMPARE(panel.isEnabled(), enabled);
    QCOMPARE(panel.UpDown()->isEnabled(), enabled);
    const QList<QAction *> entries = panel.PopupMenu()->actions();
    QCOMPARE(entries.at(0)->isVisible(), switchShown);
    QCOMPARE(entries.at(1)->isVisible(), switchShown);
    QVERIFY(entries.at(2)->isVisible());
    QVERIFY(entries.at(3)->isVisible());
}

void TestPanelSonda::lockLevelWithoutPopupTouchesNoMenu()
{
    TPanelSonda panel;
    // Level changes must work without arrows and popup, when there is nothing to disable or hide.
    panel.setLockLevel(5);
    QVERIFY(!panel.isEnabled());
    panel.setLockLevel(1);
    QVERIFY(panel.isEnabled());
    // Entries built after the level was set start visible.
    panel.setOptions(opEditState);
    // Level 1 would have hidden these entries had they existed. Hiding happens when the level is
    // written, so to hide "off" and "on", create the popup before setting the level.
    QVERIFY(panel.PopupMenu()->actions().at(0)->isVisible());
    QVERIFY(panel.PopupMenu()->actions().at(1)->isVisible());
}

void TestPanelSonda::arrowsLockTheValueUntilTakenOver()
{
    TPanelSonda panel;
    panel.setValue(235);
    panel.setOptions(opEditValue);
    TUpDown *arrows = panel.UpDown();
    QVERIFY(arrows);
    // The arrows are 16 wide and sit at the right edge: 100 - 16 = 84.
    QCOMPARE(arrows->geometry(), QRect(84, 0, 16, 30));
    QCOMPARE(arrows->position(), 235);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    // One step is one unit of the raw value, 235 to 236, shown as 0.1 at one decimal place.
    pressArrow(arrows, true);
    QCOMPARE(panel.Caption(), QStringLiteral("23.6"));
    QVERIFY(panel.ValueLocked());
    // A value arriving while the arrow is held is dropped, not kept for later: Value() stays 236.
    panel.setValue(240);
    QCOMPARE(panel.Value(), int16_t(236));
    QCOMPARE(panel.Caption(), QStringLiteral("23.6"));
    QVERIFY(!panel.RequestValue());

    releaseArrow(arrows);
    // The request appears on release, so holding the arrow does not send each step on the way.
    QVERIFY(panel.RequestValue());
    QCOMPARE(panel.RequestedValue, int16_t(236));
    panel.setValue(240);
    QCOMPARE(panel.Caption(), QStringLiteral("23.6"));

    // Clearing the request is how its user takes the value over; this also lifts the lock, and new
    // values show again.
    panel.setRequestValue(false);
    QVERIFY(!panel.ValueLocked());
    panel.setValue(240);
    QCOMPARE(panel.Caption(), QStringLiteral("24.0"));
    QCOMPARE(arrows->position(), 240);
}

void TestPanelSonda::arrowsStopAtTheirRange()
{
    TPanelSonda panel;
    panel.setValue(1199);
    panel.setOptions(opEditValue);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    TUpDown *arrows = panel.UpDown();
    clickArrow(arrows, true);
    // The second click starts at the upper limit of 1200 and must leave the value there.
    clickArrow(arrows, true);
    QCOMPARE(panel.Value(), int16_t(1200));
    QCOMPARE(panel.Caption(), QStringLiteral("120.0"));

    // Without this the lock from the clicks above would swallow the next setValue.
    panel.setRequestValue(false);
    panel.setValue(-299);
    clickArrow(arrows, false);
    clickArrow(arrows, false);
    QCOMPARE(panel.Value(), int16_t(-300));
    QCOMPARE(panel.RequestedValue, int16_t(-300));
    QCOMPARE(arrows->position(), -300);
}

void TestPanelSonda::arrowsFollowTheValue()
{
    TPanelSonda panel;
    panel.setOptions(opEditValue);
    panel.setValue(500);
    QCOMPARE(panel.UpDown()->position(), 500);
    panel.setState(sOff);
    panel.setValue(600);
    // While the panel is off the value is stored but the arrows keep their old position. They
    // catch up on return to a state that shows the reading.
    QCOMPARE(panel.UpDown()->position(), 500);
    panel.setState(sPasiv);
    QCOMPARE(panel.UpDown()->position(), 600);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.resize(150, 40);
    // The arrows keep their width and follow the right edge and the full height: 150 - 16 = 134.
    QCOMPARE(panel.UpDown()->geometry(), QRect(134, 0, 16, 40));
}

void TestPanelSonda::popupRecordsTheRequest()
{
    TPanelSonda panel;
    panel.setOptions(opEditState);
    const QList<QAction *> entries = panel.PopupMenu()->actions();
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries.at(0)->text(), QStringLiteral("off"));
    QCOMPARE(entries.at(3)->text(), QStringLiteral("activ"));

    panel.setState(sOff);
    // "on" asks for the active state. State() stays off, because a choice is a request and the
    // panel waits for setState.
    entries.at(1)->trigger();
    QVERIFY(panel.RequestState);
    QCOMPARE(panel.RequestedState, sActiv);
    QCOMPARE(panel.State(), sOff);

    panel.RequestState = false;
    panel.setState(sActiv);
    entries.at(2)->trigger();
    QVERIFY(panel.RequestState);
    QCOMPARE(panel.RequestedState, sPasiv);
    // A second choice replaces the first one that has not been collected yet.
    entries.at(0)->trigger();
    QCOMPARE(panel.RequestedState, sOff);
    QCOMPARE(panel.State(), sActiv);
    // An entry that cannot be chosen in this state records nothing.
    panel.RequestState = false;
    // "activ" is disabled while the panel is active, and triggering a disabled action does
    // nothing.
    entries.at(3)->trigger();
    QVERIFY(!panel.RequestState);
}

void TestPanelSonda::popupEntriesFollowTheState_data()
{
    QTest::addColumn<TSondaState>("state");
    QTest::addColumn<QList<bool>>("enabled");
    QTest::newRow("off") << sOff << QList<bool>{false, true, false, false};
    QTest::newRow("passive") << sPasiv << QList<bool>{true, false, false, true};
    QTest::newRow("active") << sActiv << QList<bool>{true, false, true, false};
    // An error offers the same choices as the active state.
    QTest::newRow("error") << sError << QList<bool>{true, false, true, false};
}

void TestPanelSonda::popupEntriesFollowTheState()
{
    QFETCH(TSondaState, state);
    QFETCH(QList<bool>, enabled);
    TPanelSonda panel;
    panel.setOptions(opEditState);
    // The popup is built for the state at hand, active on a new panel, without waiting for a state
    // change.
    QCOMPARE(enabledEntries(panel), (QList<bool>{true, false, true, false}));
    // The detour through passive and off makes the entries change several times, so leftovers of
    // an earlier state would show.
    panel.setState(sPasiv);
    panel.setState(sOff);
    panel.setState(state);
    QCOMPARE(enabledEntries(panel), enabled);
}

void TestPanelSonda::itemsAreCopiedAndRecaptionThePopup()
{
    TPanelSonda panel;
    panel.setOptions(opEditState);
    QStringList words{"aus", "ein", "passiv", "aktiv", "Fehler"};
    panel.setItems(words);
    // Changing the caller's list afterwards must not reach the panel.
    words[0] = QStringLiteral("changed");
    QCOMPARE(panel.Items().at(0), QStringLiteral("aus"));
    QCOMPARE(panel.PopupMenu()->actions().at(1)->text(), QStringLiteral("ein"));
    // The look is not refreshed by the write itself.
    QCOMPARE(panel.Caption(), QStringLiteral("0.0"));
    // The new words are used at the next state change.
    panel.setState(sError);
    QCOMPARE(panel.Caption(), QStringLiteral("Fehler"));
}

void TestPanelSonda::optionsRemovedDestroyTheAids()
{
    TPanelSonda panel;
    panel.setOptions(opEditValue | opEditState);
    // QPointer turns null when its object is destroyed. This tells a real deletion from a panel
    // that merely forgets its pointer.
    QPointer<TUpDown> arrows = panel.UpDown();
    QPointer<QMenu> popup = panel.PopupMenu();
    panel.setOptions(opEditState);
    // No events are processed in between, so the arrows must be gone as soon as setOptions
    // returns.
    QVERIFY(!arrows);
    QVERIFY(!panel.UpDown());
    QVERIFY(panel.PopupMenu());
    panel.setOptions(0);
    QVERIFY(!popup);
    QVERIFY(!panel.PopupMenu());
}

void TestPanelSonda::mainWindowPanels()
{
    ControllerFixture fixture;
    struct Expected { TPanelSonda *panel; QString hint; QColor reading; };
    // The panels belong to the form; the table just borrows them while the fixture lives.
    const Expected expected[] = {
        {fixture.form->PanelSondaTemp, "Temperature", QColor(176, 0, 0)},
        {fixture.form->PanelSondaRH, "Relative humidity", Qt::blue},
        {fixture.form->PanelSondaEMC, "Equilibrium Moisture Content", QColor(128, 0, 0)},
    };
    // The layout sets the final places when the window is shown, so the positions are compared
    // after that.
    fixture.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.form.get()));
    // Side by side, left to right, at least 100 x 30 each.
    QVERIFY(fixture.form->PanelSondaTemp->x() < fixture.form->PanelSondaRH->x());
    QVERIFY(fixture.form->PanelSondaRH->x() < fixture.form->PanelSondaEMC->x());
    for (const Expected &e : expected) {
        QCOMPARE(e.panel->State(), sOff);
        QCOMPARE(e.panel->Caption(), QStringLiteral("off"));
        QCOMPARE(e.panel->backgroundColor(), e.panel->ColorOff());
        QVERIFY(e.panel->width() >= 100 && e.panel->height() >= 30);
        QCOMPARE(e.panel->toolTip(), e.hint);
        QCOMPARE(e.panel->ReadingColor(), e.reading);
        QCOMPARE(e.panel->Value(), int16_t(0));
        // Without edit options these panels have neither arrows nor popup.
        QCOMPARE(e.panel->Options(), TSondaOptions(0));
        QVERIFY(e.panel->isEnabled());
        // A click on a panel reaches the window's mouse-down handler.
        fixture.form->GroupBoxPeriod->show();
        QTest::mousePress(e.panel, Qt::LeftButton);
        // The press must hide the group box. It is shown again for each panel, so each click has
        // to prove itself. isVisibleTo asks whether the box would be visible if the form is.
        QVERIFY(!fixture.form->GroupBoxPeriod->isVisibleTo(fixture.form.get()));
    }
}

QTEST_MAIN(TestPanelSonda)
#include "tst_panelsonda.moc"
