/*
 * Drives the main window's form against a display in process and checks what a handler leaves
 * behind: the table and page bytes it filled, its error outcome, and a link that is closed and no
 * longer busy. Each test builds a rig of its own, so nothing carries over. One handler runs
 * straight through; the other is held waiting for the device while a second one fails inside that
 * wait.
 */
#include "DeviceTestSupport.h"

#include "settings/ZavError.h"
#include "window/EscapeWatcher.h"
#include "monitor/PanelSonda.h"

#include <QtTest>

using WindowRig = LoopbackWindow;

// The main window's device handlers over the session.
class TestWindowSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readAllFillsTheWindow()
    {
        WindowRig rig;
        QVERIFY2(rig.started, qPrintable(rig.fixture.startError));
        // Set on the display's side, so the 9 checked below has to arrive through the read.
        rig.peer.device.writeParam(5, 9);
        rig.form().MReadAllClick();
        QVERIFY(!rig.form().TransferError);
        QCOMPARE(rig.form().ParamTable[5], uint8_t(9));
        const QByteArray chars = rig.peer.device.flash().mid(28 * kPageSize, kPageSize);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(rig.form().Image.CharsPageCopy.data()), kPageSize), chars);
        QVERIFY(rig.form().BufferChanged);
        for (TPanelSonda *panel : {rig.form().PanelSondaTemp, rig.form().PanelSondaRH, rig.form().PanelSondaEMC})
            QCOMPARE(panel->State(), sActiv);
        // Seven brackets, each closed.
        QCOMPARE(rig.peer.opens, 7);
        QVERIFY(!rig.peer.isOpen);
        QVERIFY(!rig.form().Link.LinkBusy());
        for (const QString &line : rig.fixture.memoLines())
            QVERIFY2(!line.endsWith(QLatin1String(" !!!")), qPrintable(line));
    }

    // A handler that fails while another operation waits for the device
    // (a settings write from the menu, say) must not end that operation:
    // only the handler that opened a bracket closes it.
    void failingHandlerInsideAWait()
    {
        WindowRig rig;
        QVERIFY2(rig.started, qPrintable(rig.fixture.startError));
        rig.peer.setFaults({true});
        TFormConfigZudured &form = rig.form();
        bool outerStillOpen = false;
        // The timer fires from the event loop that the wait keeps running, so this body executes
        // while MParamReadClick is still on the stack.
        QTimer::singleShot(50, &form, [&] {
            form.runGuarded([] { throw ZavError(QStringLiteral("Unable to create backup file.")); });
            outerStillOpen = form.Link.LinkBusy() && form.Link.LinkOpen() && rig.peer.isOpen;
            // Comes after the link state is sampled: the press ends the outer wait, and the outer
            // handler then closes its bracket.
            EscapeWatcher::press();
        });
        form.runGuarded([&form] { form.MParamReadClick(); });
        QVERIFY(outerStillOpen);
        // The inner handler's error alone reaches the user interface; the outer one reports its
        // failure in the memo.
        QCOMPARE(rig.fixture.ui.errors, QStringList{QStringLiteral("Unable to create backup file.")});
        QCOMPARE(rig.fixture.memoLines().last(), QStringLiteral("Detect device error !!!"));
        QVERIFY(!form.Link.LinkBusy());
        QVERIFY(!rig.peer.isOpen);
    }
};

QTEST_MAIN(TestWindowSession)
#include "tst_windowsession.moc"
