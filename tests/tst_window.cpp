// The main window as the operator sees it: readable panels in every state,
// a layout without overlaps or cut captions, a window that can grow.
#include "ControllerFixture.h"

#include "device/DeviceClock.h"
#include "monitor/PanelSonda.h"
#include "window/ElidedLabel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QtTest>

#include <cmath>

namespace {
// Undoes the sRGB gamma of one 0-255 channel, giving linear light from 0 to 1. Dark values take
// the straight branch: 10 gives 10/255 = 0.0392, below the limit, so 0.0392/12.92 = 0.0030; 11
// already takes the power curve.
double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1. Green weighs most because the eye
// is most sensitive to it. Alpha is ignored.
double luminance(const QColor &color)
{
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

// The order of the two colours does not matter, since the lighter one goes on top of the fraction.
// Equal colours give 1; black and white give 1.05/0.05 = 21. The 0.05 also keeps the divisor above
// zero for black.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A caption is cut when its widget is narrower than the text needs.
QString cutCaption(QWidget *w)
{
    // A label that wraps may be narrower than its hint because it breaks its text into lines, so
    // only labels without wrapping are measured. An empty result from this function means "not
    // cut".
    if (auto *label = qobject_cast<QLabel *>(w); label && !label->wordWrap() && !label->text().isEmpty()
                                                 && label->width() < label->sizeHint().width())
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(w); button && button->width() < button->sizeHint().width())
        return button->text();
    // A group box's minimum hint allows for its title, so being narrower than that cuts the title.
    if (auto *box = qobject_cast<QGroupBox *>(w); box && box->width() < box->minimumSizeHint().width())
        return box->title();
    // The size hint of a line edit does not depend on the text in it, so the text is measured
    // directly, with 8 pixels to spare.
    if (auto *edit = qobject_cast<QLineEdit *>(w);
        edit && edit->width() < edit->fontMetrics().horizontalAdvance(edit->text()) + 8)
        return edit->text();
    // A panel is checked in height as well as width, and is reported by its object name.
    if (auto *panel = qobject_cast<TPanelSonda *>(w);
        panel && (panel->width() < panel->sizeHint().width() || panel->height() < panel->sizeHint().height()))
        return panel->objectName();
    return {};
}

// Every problem of the shown window's layout, as text; empty when none.
QStringList layoutProblems(QWidget *root)
{
    QStringList problems;
    // The search goes through all levels, so controls inside group boxes are examined too.
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // Hidden widgets keep stale geometry. Windows and menus are placed in screen coordinates,
        // so comparing them with a parent's rectangle would mean nothing.
        if (!w->isVisibleTo(root) || w->isWindow() || qobject_cast<QMenu *>(w))
            continue;
        const QString cut = cutCaption(w);
        if (!cut.isEmpty())
            problems << QStringLiteral("cut: ") + cut;
        // Direct children of the window get the caption check above but not the bounds check
        // below.
        if (!w->parentWidget() || w->parentWidget()->isWindow())
            continue;
        // A widget's geometry is in its parent's coordinates, the same ones the parent's rect()
        // uses, so the two compare directly. Touching the edge from inside counts as contained.
        // Direct children of a scroll area are exempt.
        if (!w->parentWidget()->rect().contains(w->geometry()) && !qobject_cast<QAbstractScrollArea *>(w->parentWidget()))
            problems << QStringLiteral("outside its parent: ") + w->objectName() + QLatin1Char(' ')
                            + w->metaObject()->className();
    }
    // Siblings in the window's client area must not overlap.
    const QList<QWidget *> top = root->findChild<QWidget *>(QStringLiteral("Client"))
                                     ->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Starting j at i + 1 compares each pair once. The list holds direct children of "Client"
    // only, so the rectangles share one coordinate system. Neighbours that merely touch share no
    // pixel and do not count as overlapping. The window must have a child named "Client".
    for (int i = 0; i < top.size(); ++i)
        for (int j = i + 1; j < top.size(); ++j)
            if (top[i]->isVisibleTo(root) && top[j]->isVisibleTo(root)
                && top[i]->geometry().intersects(top[j]->geometry()))
                problems << QStringLiteral("overlap: ") + top[i]->objectName() + QLatin1Char('/') + top[j]->objectName();
    return problems;
}
// Every shown text of the window that does not fit its widget: labels
// (the status fields among them), the clock, the status fields' shortened
// texts.
QStringList cutTexts(QWidget *root)
{
    QStringList cut;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || w->isWindow() || qobject_cast<QMenu *>(w))
            continue;
        // A shortened text fits its field, so the width test below would pass it. Comparing it
        // with the full text is what shows that something was left out.
        if (auto *elided = dynamic_cast<ElidedLabel *>(w); elided && elided->text() != elided->fullText())
            cut << elided->objectName() + QStringLiteral(": ") + elided->text();
        // Measures against the contents rectangle, which excludes frame and margins, rather than
        // against the size hint as cutCaption does. The tests in this loop are independent, so one
        // widget can be reported by more than one of them.
        if (auto *label = qobject_cast<QLabel *>(w); label && !label->wordWrap() && !label->text().isEmpty()
                                                      && label->contentsRect().width()
                                                             < label->fontMetrics().horizontalAdvance(label->text()))
            cut << label->objectName() + QStringLiteral(": ") + label->text();
        if (auto *edit = qobject_cast<QLineEdit *>(w);
            edit && edit->contentsRect().width() < edit->fontMetrics().horizontalAdvance(edit->text()) + 8)
            cut << edit->objectName() + QStringLiteral(": ") + edit->text();
    }
    return cut;
}

// The demo's settings: its port's path, no stored size (the window opens
// at its narrowest).
const QString kDemoSettings = QStringLiteral("[Comm]\nCOMPort=/home/operator/zudured/build/demo/zav-pty\n"
                                             "Baud=57600\nAddress=1\n[Config]\nCaption=Zudured demo\n");
// Runs the named test functions of this program again in a child process
// with the fonts of a 144 dpi desktop (the font resolution is fixed when
// the application starts); empty when they pass, else what they said.
QString rerunAt144Dpi(const QStringList &functions)
{
    QProcess child;
    // The child starts from this process's environment, so it keeps the same display platform and
    // library paths; only the font resolution differs.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("144"));
    child.setProcessEnvironment(env);
    // Test function names given as arguments make the test program run just those functions, with
    // all their data rows.
    child.start(QCoreApplication::applicationFilePath(), functions);
    // Waits two minutes at most. The wait also fails when the child could not be started. A child
    // still running is killed when the QProcess goes out of scope.
    if (!child.waitForFinished(120000))
        return QStringLiteral("the child did not finish");
    // A Qt test program exits with the number of failed tests, so 0 means that all the named
    // functions passed. Otherwise the child's own report becomes the failure message of the
    // calling test.
    return child.exitCode() == 0 ? QString() : QString::fromLocal8Bit(child.readAllStandardOutput());
}
} // namespace

// Tests that need the window build their own ControllerFixture, so settings, buffer and scripted
// answers do not carry over from one test to the next. The slots ending in _data supply the rows
// for the slot of the same name, which runs once per row.
class TestWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void panelContrastInEveryState_data();
    void panelContrastInEveryState();
    void panelsShowLabelAndUnit();
    void layoutInEveryView();
    void layoutAtHighDpi();
    void wholeTextsAtTheNarrowestWindow_data();
    void wholeTextsAtTheNarrowestWindow();
    void wholeTextsAtHighDpi();
    void periodBoxMovesNothing();
    void longPortNamesGiveWayInTheMiddle();
    void statusFieldFollowsItsFontAndTexts_data();
    void statusFieldFollowsItsFontAndTexts();
    void memoTakesTheExtraHeight();
    void clockPlaceholderHasTheReadFormat();
    void shortcutsAndMnemonics_data();
    void shortcutsAndMnemonics();
    void everyMenuEntryHasAMnemonic();
    void clearBufferAsksFirst();
    void exitQuestionCanBeCancelled();
    void memoLinesAreStampedAndCanBeSaved();
    void connectErrorCarriesTheErrorIcon();
};

// Three panels in four states give twelve rows, each tagged with the panel's object name and the
// number of its state.
void TestWindow::panelContrastInEveryState_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("state");
    for (const char *panel : {"PanelSondaTemp", "PanelSondaRH", "PanelSondaEMC"})
        for (int state : {sOff, sPasiv, sActiv, sError})
            QTest::addRow("%s %d", panel, state) << QString::fromLatin1(panel) << state;
}

// Large bold text needs a contrast ratio of at least 3:1.
void TestWindow::panelContrastInEveryState()
{
    QFETCH(QString, panel);
    QFETCH(int, state);
    ControllerFixture fixture;
    QVERIFY(fixture.start());
    auto *p = fixture.form->findChild<TPanelSonda *>(panel);
    QVERIFY(p);
    // Readings are in tenths: 235 stands for 23.5, just as -53 reads "-5.3" in
    // panelsShowLabelAndUnit.
    p->setValue(235);
    p->setState(TSondaState(state));
    // The palette is read after setState, so it holds the colours of the state under test. Only
    // palette colours are measured; a state drawn by other means would escape this check.
    const QPalette look = p->palette();
    const double ratio = contrast(look.color(QPalette::WindowText), look.color(QPalette::Window));
    QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("contrast %1").arg(ratio)));
}

void TestWindow::panelsShowLabelAndUnit()
{
    ControllerFixture fixture;
    QVERIFY(fixture.start());
    const TFormConfigZudured &form = *fixture.form;
    QCOMPARE(form.PanelSondaTemp->Label(), QStringLiteral("Temp"));
    QCOMPARE(form.PanelSondaRH->Label(), QStringLiteral("RH"));
    QCOMPARE(form.PanelSondaEMC->Label(), QStringLiteral("EMC"));
    QCOMPARE(form.PanelSondaTemp->Unit(), QStringLiteral("\u00B0C"));
    QCOMPARE(form.PanelSondaRH->Unit(), QStringLiteral("%"));
    QCOMPARE(form.PanelSondaEMC->Unit(), QStringLiteral("%"));
    // The caption, which the log and the on-screen display copy, keeps the
    // bare reading.
    form.PanelSondaTemp->setState(sActiv);
    // A negative reading with a fraction checks both the sign and the decimal point: -53 tenths
    // must read "-5.3", without the unit.
    form.PanelSondaTemp->setValue(-53);
    QCOMPARE(form.PanelSondaTemp->Caption(), QStringLiteral("-5.3"));
}

void TestWindow::layoutInEveryView()
{
    ControllerFixture fixture;
    QVERIFY(fixture.start());
    TFormConfigZudured &form = *fixture.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Returns a bool instead of asserting, because QVERIFY leaves only the function it stands in
    // and would not end the test from inside the lambda. The view's name goes to the log together
    // with its problems.
    const auto check = [&form](const char *view) {
        // Lets pending layout requests take effect; otherwise the geometry of the previous view
        // would be examined.
        QCoreApplication::processEvents();
        const QStringList problems = layoutProblems(&form);
        if (!problems.isEmpty())
            qWarning() << view << problems;
        return problems.isEmpty();
    };
    QVERIFY(check("panels and clock"));
    // These actions toggle. The first trigger shows the settings box, and the second one further
    // down hides it again while the memo stays open.
    form.MSetting->trigger();
    QVERIFY(check("with params"));
    form.MStatus->trigger();
    QVERIFY(check("with both"));
    // bottom() is the last row inside the box, so a strictly greater top means that the memo
    // starts below it.
    QVERIFY(form.SMemo->geometry().top() > form.GroupBoxSetting->geometry().bottom());
    form.MSetting->trigger();
    QVERIFY(check("with memo"));
    // With the settings box hidden, the clock's edit field is what the memo has to stay below.
    QVERIFY(form.SMemo->geometry().top() > form.EditTime->geometry().bottom());
    form.MPeriodLog->trigger();
    QVERIFY(form.GroupBoxPeriod->isVisible());
    QVERIFY(check("with the log period box"));
}

// The same checks with the fonts of a 144 dpi desktop, in a child process
// because the font resolution is fixed when the application starts.
void TestWindow::layoutAtHighDpi()
{
    // When the variable is set, the program already runs at a fixed font resolution, so no further
    // child is started.
    if (qEnvironmentVariableIsSet("QT_FONT_DPI"))
        QSKIP("already the child");
    const QString failure = rerunAt144Dpi({QStringLiteral("layoutInEveryView")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestWindow::wholeTextsAtTheNarrowestWindow_data()
{
    QTest::addColumn<bool>("params");
    QTest::addColumn<bool>("memo");
    QTest::addRow("panels and clock") << false << false;
    QTest::addRow("with params") << true << false;
    QTest::addRow("with memo") << false << true;
    QTest::addRow("with both") << true << true;
}

// The window opens at its narrowest and shows every text whole in every
// state of the link: the clock as read, the link with its baud and
// address, the state, the last good read, the wait with its "(Esc to
// stop)".
void TestWindow::wholeTextsAtTheNarrowestWindow()
{
    QFETCH(bool, params);
    QFETCH(bool, memo);
    ControllerFixture fixture(kDemoSettings);
    QVERIFY(fixture.start());
    TFormConfigZudured &form = *fixture.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Both parts start hidden, so one trigger each brings the window into the row's view.
    if (params)
        form.MSetting->trigger();
    if (memo)
        form.MStatus->trigger();
    // Cuts are gathered over all the states and asserted once at the end, so a single run names
    // each cut text with the state it appeared in.
    QStringList problems;
    const auto check = [&](const QString &state) {
        QCoreApplication::processEvents();
        for (const QString &cut : cutTexts(&form))
            problems << state + QStringLiteral(": ") + cut;
    };
    // The widest digits of a clock text in the locale's formats.
    form.EditTime->setText(ClockText(QDateTime(QDate(2026, 12, 28), QTime(20, 58, 58))));
    check(QStringLiteral("idle"));
    // The link status is driven directly, without a device. An operation is begun before it is
    // ended, the flag of operationEnded tells whether it failed, and refreshLinkStatus then brings
    // the result into the status fields.
    form.Status.operationBegun();
    form.Status.operationEnded(false, QDateTime(QDate(2026, 12, 15), QTime(17, 45, 58)));
    form.refreshLinkStatus();
    check(QStringLiteral("after a good read"));
    // The failure follows a good read, so the fields are checked with an earlier good read on
    // record.
    form.Status.operationBegun();
    form.Status.operationEnded(true, QDateTime(QDate(2026, 12, 15), QTime(17, 46, 0)));
    form.refreshLinkStatus();
    check(QStringLiteral("after a failure"));
    // A wait lies inside an operation: it begins after operationBegun and is ended before
    // operationEnded.
    form.Status.operationBegun();
    form.Status.waitBegun();
    form.refreshLinkStatus();
    // Makes sure the waiting text is really in place; without it the next check could pass on some
    // shorter text.
    QVERIFY(form.StatusState->fullText().endsWith(QStringLiteral("(Esc to stop)")));
    check(QStringLiteral("waiting"));
    form.Status.waitEnded();
    form.Status.operationEnded(false, QDateTime::currentDateTime());
    form.refreshLinkStatus();
    check(QStringLiteral("after the wait"));
    form.MPeriodLog->trigger();
    check(QStringLiteral("period box"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

// The same at 144 dpi, in a child process (see layoutAtHighDpi).
void TestWindow::wholeTextsAtHighDpi()
{
    if (qEnvironmentVariableIsSet("QT_FONT_DPI"))
        QSKIP("already the child");
    // Both functions run in one child, so a failure text may speak of either. The period box is
    // included because larger fonts also change the room it needs.
    const QString failure
        = rerunAt144Dpi({QStringLiteral("wholeTextsAtTheNarrowestWindow"), QStringLiteral("periodBoxMovesNothing")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// "Period" opens the period box in the status bar: the window keeps its
// size, every control its place, and closing it stores nothing bigger.
void TestWindow::periodBoxMovesNothing()
{
    ControllerFixture fixture(kDemoSettings);
    QVERIFY(fixture.start());
    TFormConfigZudured &form = *fixture.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    const QSize size = form.size();
    // Positions are mapped to the window, so a control that moves along with its container is
    // noticed too. The lists are compared entry by entry, which works because the same widgets are
    // found in the same order both times.
    const auto places = [&form] {
        QList<QRect> rects;
        for (QWidget *w : form.findChild<QWidget *>(QStringLiteral("Client"))->findChildren<QWidget *>())
            rects << QRect(w->mapTo(&form, QPoint(0, 0)), w->size());
        return rects;
    };
    const QList<QRect> before = places();
    // The status bar lies outside "Client", so its place is recorded separately.
    const int barTop = form.statusBar()->geometry().top();
    form.MPeriodLog->trigger();
    QVERIFY(form.GroupBoxPeriod->isVisible());
    // Gives a resize or new layout caused by the box the chance to happen before the comparison.
    QCoreApplication::processEvents();
    QCOMPARE(form.size(), size);
    QCOMPARE(places(), before);
    QCOMPARE(form.statusBar()->geometry().top(), barTop);
    QVERIFY(layoutProblems(&form).isEmpty());
    // Calls the window's mouse handler directly; this is what closes the box.
    form.FormMouseDown();
    QVERIFY(!form.GroupBoxPeriod->isVisible());
    // Closing the window writes the settings, which must hold the width from before the box was
    // opened.
    fixture.close();
    QCOMPARE(fixture.readSettings().contains(QStringLiteral("Width=%1").arg(size.width())), true);
}

// A port name longer than the window can hold loses its middle, never the
// baud and the address; a short one stays whole.
void TestWindow::longPortNamesGiveWayInTheMiddle()
{
    const QString port = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0");
    // Only the port is set here. The 57600 baud and address 1 expected below therefore come from
    // the defaults.
    ControllerFixture fixture(QStringLiteral("[Comm]\nCOMPort=%1\n[Config]\nCaption=Zudured demo\n").arg(port));
    QVERIFY(fixture.start());
    TFormConfigZudured &form = *fixture.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    const QString shown = form.StatusLink->text();
    // Together these three checks show that both ends of the port name survive: "/dev/serial/" in
    // front, "port0" behind, then baud and address.
    QVERIFY2(shown.endsWith(QStringLiteral(", 57600 baud, address 1")), qPrintable(shown));
    QVERIFY2(shown.startsWith(QStringLiteral("/dev/serial/")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("port0, 57600")), qPrintable(shown));
    // The tool tip keeps the whole name within reach while the field shows it shortened.
    QCOMPARE(form.StatusLink->toolTip(), form.StatusLink->fullText());
    // Given the room, it shows whole.
    form.resize(form.width() + form.StatusLink->fontMetrics().horizontalAdvance(port), form.height());
    // The window was widened by the width of the entire port name, more than the part left out.
    // The comparison is retried because the new layout arrives through the event loop.
    QTRY_COMPARE(form.StatusLink->text(), form.StatusLink->fullText());
    // A wait keeps its "(Esc to stop)".
    form.Status.operationBegun();
    form.Status.waitBegun();
    form.refreshLinkStatus();
    // Shrinks the window to its minimum again, where the wait text has the least room.
    form.resize(form.minimumSizeHint().width(), form.height());
    QCoreApplication::processEvents();
    // Looks at the text actually shown, not the full one: the hint on how to stop must survive any
    // shortening, and the check after it makes sure that the result fits.
    QVERIFY2(form.StatusState->text().endsWith(QStringLiteral("(Esc to stop)")), qPrintable(form.StatusState->text()));
    QVERIFY(form.StatusState->contentsRect().width()
            >= form.StatusState->fontMetrics().horizontalAdvance(form.StatusState->text()));
}

void TestWindow::statusFieldFollowsItsFontAndTexts_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("larger font") << QStringLiteral("font");
    QTest::newRow("other whole text") << QStringLiteral("whole text");
    QTest::newRow("text set as on a plain label") << QStringLiteral("plain text");
}

// A status field that has measured its texts, then gets a new font or
// text, asks for the room and shortens its text as a field made afresh
// in that state does.
void TestWindow::statusFieldFollowsItsFontAndTexts()
{
    QFETCH(QString, change);
    const QString port = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0");
    const QString otherPort = QStringLiteral("/dev/serial/by-id/usb-Prolific_PL2303-if00-port1");
    QFont larger = QApplication::font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    // Applies the row's change to either field, so the used and the fresh one end in the same
    // state by different ways.
    const auto bringToState = [&](ElidedLabel &field) {
        if (change == QLatin1String("font"))
            field.setFont(larger);
        else if (change == QLatin1String("whole text"))
            field.setFullText(otherPort + QStringLiteral(", 9600 baud, address 12"), otherPort, 12);
        else
            field.setText(QStringLiteral("Last operation failed"));
    };

    ElidedLabel used;
    used.setFullText(port + QStringLiteral(", 57600 baud, address 1"), port, 12);
    // Asking for the hints makes the field measure its first text before the change. Measurements
    // kept from then would make it differ from the fresh field below. The check also proves that
    // this text can be shortened at all.
    QVERIFY(used.minimumSizeHint().width() < used.sizeHint().width());
    bringToState(used);

    ElidedLabel fresh;
    // In the "whole text" row the fresh field never sees the first text, so nothing of it can
    // influence the comparison.
    if (change != QLatin1String("whole text"))
        fresh.setFullText(port + QStringLiteral(", 57600 baud, address 1"), port, 12);
    bringToState(fresh);
    QCOMPARE(used.sizeHint(), fresh.sizeHint());
    QCOMPARE(used.minimumSizeHint(), fresh.minimumSizeHint());

    // For a text set as on a plain label only the size hints are compared; the rest is about
    // shortening a full text.
    if (change == QLatin1String("plain text"))
        return;
    // At the narrowest both show the same shortened text, and it fits.
    fresh.resize(fresh.minimumSizeHint());
    // Both fields get the same width, so any difference in the shown text comes from the field
    // itself.
    used.resize(fresh.size());
    for (ElidedLabel *field : {&fresh, &used}) {
        // A hidden widget receives its resize event only when it is shown, so the fields must be
        // on screen before their shortened texts are read.
        field->show();
        QVERIFY(QTest::qWaitForWindowExposed(field));
    }
    // The window system may adjust the size of a top-level widget. Unequal sizes would make the
    // comparison of texts meaningless.
    QCOMPARE(used.size(), fresh.size());
    QCOMPARE(used.text(), fresh.text());
    // Proves that shortening took place; two whole texts would be equal as well.
    QVERIFY(used.text() != used.fullText());
    QVERIFY(used.contentsRect().width() >= used.fontMetrics().horizontalAdvance(used.text()));
}

void TestWindow::memoTakesTheExtraHeight()
{
    ControllerFixture fixture;
    QVERIFY(fixture.start());
    TFormConfigZudured &form = *fixture.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Without the memo the window cannot grow in height.
    QCOMPARE(form.maximumHeight(), form.height());
    form.MStatus->trigger();
    QCoreApplication::processEvents();
    // Measured once the memo is laid out, so the later difference comes from the resize alone.
    const int memoHeight = form.SMemo->height();
    const int panelHeight = form.PanelSondaTemp->height();
    form.resize(form.width() + 50, form.height() + 200);
    QCoreApplication::processEvents();
    // All 200 added pixels must go to the memo; the panel's unchanged height confirms it.
    QTRY_COMPARE(form.SMemo->height(), memoHeight + 200);
    QCOMPARE(form.PanelSondaTemp->height(), panelHeight);
    QVERIFY(layoutProblems(&form).isEmpty());
}

void TestWindow::clockPlaceholderHasTheReadFormat()
{
    ControllerFixture fixture;
    QVERIFY(fixture.start());
    // The expected text goes through ClockText, so the test holds in any locale.
    QCOMPARE(fixture.form->EditTime->text(), ClockText(QDateTime(QDate(2000, 1, 1), QTime(0, 0))));
}

void TestWindow::shortcutsAndMnemonics_data()
{
    // The first column is the action's object name, by which the test finds it; the row's tag only
    // labels the output.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("Read All") << "MReadAll" << QKeySequence(Qt::CTRL | Qt::Key_R);
    QTest::newRow("Read Measure") << "MMeasureAll" << QKeySequence(Qt::Key_F5);
    QTest::newRow("BIN Save All") << "MSaveBINAll" << QKeySequence(Qt::CTRL | Qt::Key_S);
    QTest::newRow("BIN Load All") << "MLoadBINAll" << QKeySequence(Qt::CTRL | Qt::Key_O);
    QTest::newRow("Exit") << "MExit" << QKeySequence(Qt::CTRL | Qt::Key_Q);
}

void TestWindow::shortcutsAndMnemonics()
{
    QFETCH(QString, action);
    QFETCH(QKeySequence, keys);
    ControllerFixture fixture;
    QVERIFY(fixture.start());
    auto *item = fixture.form->findChild<QAction *>(action);
    QVERIFY(item);
    QCOMPARE(item->shortcut(), keys);
    // Alt+F opens File, where X is Exit.
    QCOMPARE(fixture.form->findChild<QMenu *>(QStringLiteral("MFile"))->title(), QStringLiteral("&File"));
    QCOMPARE(fixture.form->MExit->text(), QStringLiteral("E&xit"));
}

// Every entry of every menu has its own underlined letter.
void TestWindow::everyMenuEntryHasAMnemonic()
{
    ControllerFixture fixture;
    QVERIFY(fixture.start());
    const QList<QMenu *> menus = fixture.form->findChildren<QMenu *>();
    // Guards against an empty search, with which the loop below would pass without checking
    // anything.
    QVERIFY(menus.size() > 10);
    for (QMenu *menu : menus) {
        // Letters must be unique within one menu only; another menu may use them again.
        QSet<QChar> letters;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // The letter is the character after the ampersand: in "E&xit" the ampersand is at 1
            // and the letter at 2, "x". An ampersand at the very end marks nothing and fails.
            const int amp = action->text().indexOf(QLatin1Char('&'));
            QVERIFY2(amp >= 0 && amp + 1 < action->text().size(), qPrintable(action->text()));
            // Mnemonics ignore case, so "&S" and "&s" in one menu count as a clash.
            const QChar letter = action->text().at(amp + 1).toLower();
            QVERIFY2(!letters.contains(letter), qPrintable(menu->objectName() + QLatin1Char(' ') + action->text()));
            letters.insert(letter);
        }
    }
}

void TestWindow::clearBufferAsksFirst()
{
    ControllerFixture fixture;
    QVERIFY(fixture.start());
    TFormConfigZudured &form = *fixture.form;
    // 0x12 differs from the 0xFF of a cleared buffer, so the byte tells whether clearing took
    // place.
    form.Image.page(0)[0] = 0x12;
    form.BufferChanged = true;
    // Answers are queued before the action that asks. The fixture's ui also records each question,
    // so the number asked can be checked.
    fixture.ui.answers << false;
    form.MClearBuffer->trigger();
    QCOMPARE(fixture.ui.questions.size(), 1);
    QCOMPARE(form.Image.page(0)[0], uint8_t(0x12));
    fixture.ui.answers << true;
    form.MClearBuffer->trigger();
    QCOMPARE(form.Image.page(0)[0], uint8_t(0xFF));
    // Nothing unsaved: no question.
    form.BufferChanged = false;
    // The count must stay at 2 from the two triggers above.
    form.MClearBuffer->trigger();
    QCOMPARE(fixture.ui.questions.size(), 2);
}

void TestWindow::exitQuestionCanBeCancelled()
{
    ControllerFixture fixture;
    QVERIFY(fixture.start());
    TFormConfigZudured &form = *fixture.form;
    form.show();
    form.BufferChanged = true;
    // Cancel must leave the window open and the buffer still marked as changed, which is why the
    // second exit below asks again.
    fixture.ui.threeWayAnswers << UiServices::Answer::Cancel;
    form.MExit->trigger();
    QVERIFY(form.isVisible());
    QCOMPARE(fixture.ui.questions.size(), 1);
    QCOMPARE(fixture.ui.questions.first().text, QStringLiteral("Buffer changed. Save file ?"));
    // No: closes without saving and without asking again.
    fixture.ui.threeWayAnswers << UiServices::Answer::No;
    form.MExit->trigger();
    QVERIFY(!form.isVisible());
    QCOMPARE(fixture.ui.questions.size(), 2);
    // No file name was asked for, so answering No did not lead into saving.
    QVERIFY(fixture.ui.fileRequests.isEmpty());
}

void TestWindow::memoLinesAreStampedAndCanBeSaved()
{
    ControllerFixture fixture;
    QVERIFY(fixture.start());
    TFormConfigZudured &form = *fixture.form;
    form.AddStatusLine(QStringLiteral("a line"));
    // Only the last line is examined, since the memo may already hold lines from the start of the
    // window.
    const QString last = form.SMemo->toPlainText().split(QLatin1Char('\n')).last();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d a line$")).match(last).hasMatch(),
             qPrintable(last));
    const QString path = fixture.home() + QStringLiteral("/status.txt");
    // The file name is queued before the save action asks for it, and lies in the fixture's home
    // directory.
    fixture.ui.saveAnswers << path;
    form.MMemoSave->trigger();
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The file holds the memo's text, stamps included, with a newline closing the last line.
    QCOMPARE(QString::fromUtf8(saved.readAll()), form.SMemo->toPlainText() + QLatin1Char('\n'));
    form.MMemoClear->trigger();
    QVERIFY(form.SMemo->toPlainText().isEmpty());
    QCOMPARE(form.PopupMenuMemo->actions().size(), 3);

    // The operator reads the memo; typing changes nothing, and Tab moves on.
    form.show();
    // The memo was cleared above; without a line in it, Backspace would have nothing to delete and
    // the check would prove nothing.
    form.AddStatusLine(QStringLiteral("kept"));
    const QString before = form.SMemo->toPlainText();
    form.SMemo->setFocus();
    QTest::keyClicks(form.SMemo, QStringLiteral("typed"));
    QTest::keyClick(form.SMemo, Qt::Key_Backspace);
    QCOMPARE(form.SMemo->toPlainText(), before);
    QVERIFY(form.SMemo->tabChangesFocus());
}

void TestWindow::connectErrorCarriesTheErrorIcon()
{
    ControllerFixture fixture;
    QVERIFY(fixture.start());
    fixture.form->showConnectError(QStringLiteral("no such port"));
    // Comparing the whole list also makes sure that exactly one error was shown. A carriage return
    // separates the heading from the reason.
    QCOMPARE(fixture.ui.errorIconTexts, QStringList{QStringLiteral("Error while connecting:\rno such port")});
}

// Supplies main() with a QApplication and the command-line handling through which rerunAt144Dpi
// selects functions. The moc file is included because a class with Q_OBJECT is defined in this
// source file.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
