// Every window of the tool on a small screen: inside the screen's free
// area wherever the main window stands, however large its contents, with
// the editors' buttons in view. CTest runs it on the offscreen platform's
// own screen and on the screens of tests/screens/.
#include "ControllerFixture.h"

#include "dialogs/FCommSetup.h"
#include "dialogs/FormAbout.h"
#include "dialogs/HelpWindow.h"
#include "editors/FormChars.h"
#include "editors/FormStrings.h"
#include "monitor/TrendsView.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <functional>

namespace {
// What is wrong with where a shown window lies; empty when nothing is.
QString offScreen(const QWidget &window)
{
    const QRect free = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (free.contains(frame))
        return {};
    const auto text = [](const QRect &r) {
        return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    };
    return window.objectName() + QStringLiteral(" ") + text(frame) + QStringLiteral(" outside ") + text(free);
}

// A control the operator cannot reach: outside its window's client area.
QString hidden(const QWidget &control)
{
    const QRect inWindow(control.mapTo(control.window(), QPoint(0, 0)), control.size());
    if (!control.isVisible() || !control.window()->rect().contains(inWindow))
        return control.objectName() + QStringLiteral(" out of view");
    return {};
}

// The main window in the screen's bottom-right corner, where every window
// it places beside itself would run past the screen.
void intoTheCorner(TFormConfigZudured &form)
{
    const QRect free = form.screen()->availableGeometry();
    form.move(free.right() - form.frameGeometry().width(), free.bottom() - form.frameGeometry().height());
}

// A modal dialog shown for real by the test's answer, checked, then closed.
std::function<int(QDialog &)> checkShown(const std::function<QStringList(QDialog &)> &check, QStringList &problems)
{
    return [check, &problems](QDialog &dialog) {
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            problems << dialog.objectName() + QStringLiteral(" not shown");
        problems << check(dialog);
        dialog.hide();
        return int(QDialog::Rejected);
    };
}

void dropEmpty(QStringList &problems)
{
    problems.removeAll(QString());
}
} // namespace

class TestOnScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        qInfo() << "screen" << screen->geometry() << "free" << screen->availableGeometry() << "pixel ratio"
                << screen->devicePixelRatio();
    }

    // Stored places past the screen's edges, a stored size larger than the
    // screen: the window comes up inside it, in every view.
    void mainWindowInEveryView_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addRow("default place") << QString();
        QTest::addRow("past the bottom right") << QStringLiteral("LeftPos=5000\nTopPos=4000\n");
        QTest::addRow("larger than the screen")
            << QStringLiteral("LeftPos=100\nTopPos=100\nWidth=4000\nHeight=3000\n");
    }
    void mainWindowInEveryView()
    {
        QFETCH(QString, config);
        ControllerFixture f(config.isEmpty() ? QString() : QStringLiteral("[Config]\n") + config);
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QStringList problems;
        problems << offScreen(form);
        form.MSetting->trigger();
        problems << offScreen(form);
        form.MStatus->trigger();
        problems << offScreen(form);
        form.MSetting->trigger();
        problems << offScreen(form);
        dropEmpty(problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    // Both editors open at their full size where the screen holds it,
    // else as large as it allows with their page scrolling; their buttons
    // stay in view.
    void editors()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.MSetting->trigger();
        form.MStatus->trigger();
        intoTheCorner(form);
        const QSize free = form.screen()->availableGeometry().size();
        QStringList problems;

        f.ui.dialogHandlers << checkShown([free](QDialog &dialog) {
            auto &chars = static_cast<TFormChars &>(dialog);
            QStringList found{offScreen(dialog)};
            const QSize full(683, 540);
            if (free.width() >= full.width() + 8 && free.height() >= full.height() + 40 && dialog.size() != full)
                found << QStringLiteral("chars editor not at its full size");
            // The enlarged glyph and its tools stay in view.
            chars.ImageCharDblClick(95);
            found << hidden(*chars.GBig) << hidden(*chars.findChild<QWidget *>(QStringLiteral("ToolRight")))
                  << hidden(*chars.PreviewText);
            return found;
        }, problems);
        form.MChar->trigger();

        f.ui.dialogHandlers << checkShown([free](QDialog &dialog) {
            auto &strings = static_cast<TFormStrings &>(dialog);
            QStringList found{offScreen(dialog), hidden(*strings.ButtonClose)};
            const QSize full(1007, 371);
            if (free.width() >= full.width() + 8 && free.height() >= full.height() + 40 && dialog.size() != full)
                found << QStringLiteral("strings editor not at its full size");
            // The page's right-most control ("Cond 4") can be scrolled to.
            QWidget *last = strings.LEditC[3];
            strings.PageScroll->ensureWidgetVisible(last);
            const QRect inViewport(last->mapTo(strings.PageScroll->viewport(), QPoint(0, 0)), last->size());
            if (!strings.PageScroll->viewport()->rect().contains(inViewport))
                found << last->objectName() + QStringLiteral(" cannot be scrolled to");
            if (strings.ButtonClose->geometry().intersects(strings.PageScroll->geometry())
                && strings.PageScroll->horizontalScrollBar()->isVisible())
                found << QStringLiteral("Close over the scroll bar");
            return found;
        }, problems);
        form.MStrings->trigger();

        dropEmpty(problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        QCOMPARE(f.ui.dialogTitles.size(), 2);
    }

    // The windows the main window places beside itself, with the main
    // window in the screen's corner.
    void windowsBesideTheMainWindow()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        form.HelpFolder = QFileInfo(QStringLiteral(ZUDURED_PATH)).absolutePath() + QStringLiteral("/Help");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        intoTheCorner(form);
        QStringList problems;

        const auto check = [](QDialog &dialog) { return QStringList{offScreen(dialog)}; };
        f.ui.dialogHandlers << checkShown(check, problems);
        form.MComm->trigger();
        f.ui.dialogHandlers << checkShown(check, problems);
        form.MAbout->trigger();
        QCOMPARE(f.ui.dialogTitles.size(), 2);

        form.MTrends->trigger();
        QVERIFY(form.FormTrends);
        QWidget *trends = form.FormTrends->widget();
        QVERIFY(QTest::qWaitForWindowExposed(trends));
        problems << offScreen(*trends);

        form.MHelp1->trigger();
        auto *help = form.findChild<THelpWindow *>();
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowExposed(help));
        problems << offScreen(*help);

        dropEmpty(problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestOnScreen)
#include "tst_onscreen.moc"
