#include "CommServerProcess.h"
#include "UnusedPort.h"
#include "DevicePeer.h"
#include "DeviceTestSupport.h"
#include "LineClient.h"
#include "SimProcess.h"
#include "ZavWire.h"

#include "monitor/PanelSonda.h"
#include "window/ElidedLabel.h"
#include "window/ProgressDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTcpServer>
#include <QThread>
#include <QtTest>

namespace {
using WindowRig = LoopbackWindow;

QList<TPanelSonda *> panels(TFormConfigZudured &form)
{
    return {form.PanelSondaTemp, form.PanelSondaRH, form.PanelSondaEMC};
}

QProgressDialog *visibleProgressDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QProgressDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}
// The window, shown and active, on a display that never answers.
bool showOnSilentDisplay(SimProcess &sim, ControllerFixture &fixture)
{
    if (!sim.start() || !startOnSerialPort(fixture, sim.ptyPath()))
        return false;
    fixture.form->show();
    fixture.form->activateWindow();
    return QTest::qWaitForWindowActive(&*fixture.form);
}
} // namespace

// Commands of several device operations: their progress dialog, the one
// Escape that ends them, and the status bar that tells what the link does.
class TestCommandProgress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oneStopEndsReadAll_data()
    {
        QTest::addColumn<bool>("cancelButton");
        QTest::newRow("Escape") << false;
        QTest::newRow("Cancel") << true;
    }

    // Against a display that never answers, each of the five steps would
    // wait until its own Escape; one ends them all.
    void oneStopEndsReadAll()
    {
        QFETCH(bool, cancelButton);
        SimProcess sim({QStringLiteral("--silent")});
        ControllerFixture fixture;
        QVERIFY2(showOnSilentDisplay(sim, fixture), qPrintable(sim.error()));
        TFormConfigZudured &form = *fixture.form;
        const int linesBefore = int(fixture.memoLines().size());

        QString waiting;
        QString stopping;
        QString waitLabel;
        bool dialogShown = false;
        QTimer::singleShot(700, &form, [&] {
            waiting = form.StatusState->fullText();
            QProgressDialog *dialog = visibleProgressDialog();
            dialogShown = dialog != nullptr;
            if (dialog)
                waitLabel = dialog->labelText();
            if (cancelButton && dialog)
                QTest::mouseClick(dialog->findChild<QPushButton *>(), Qt::LeftButton);
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            // Said at once, while the step under way ends.
            if (dialog)
                stopping = dialog->labelText();
        });
        // Should a stop end only its step, the test fails instead of hanging.
        std::unique_ptr<EscapeAtEveryWait> fallback;
        QTimer::singleShot(5000, &form, [&] { fallback = std::make_unique<EscapeAtEveryWait>(); });

        form.MReadAll->trigger();

        QVERIFY(dialogShown);
        QCOMPARE(waiting, QStringLiteral("Waiting for the display on %1\u2026 (Esc to stop)").arg(sim.ptyPath()));
        // The dialog says what the step waits for, and since when.
        const QRegularExpression waitLabelPattern(
            QStringLiteral("^Step 1 of \\d+: .+ \u2014 waiting for the display on %1 \\(no answer for [0-9] s\\)\u2026$")
                .arg(QRegularExpression::escape(sim.ptyPath())));
        QVERIFY2(waitLabelPattern.match(waitLabel).hasMatch(), qPrintable(waitLabel));
        QCOMPARE(stopping, QStringLiteral("Stopping after the step under way\u2026"));
        // The parameter read clears the error flag first, so Read All adds
        // no line of its own after it; the stop is on record.
        QCOMPARE(fixture.memoLines().mid(linesBefore),
                 (QStringList{QStringLiteral("Detect device error !!!"), QStringLiteral("Read All stopped by the operator")}));
        QVERIFY(!form.Link.LinkBusy());
        QVERIFY(!visibleProgressDialog());
        QCOMPARE(form.StatusState->fullText(), QStringLiteral("Last operation failed"));
        QVERIFY(fixture.ui.messages.isEmpty());
    }

    void exitDuringAWait_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ctrl+Q in the dialog") << "dialog";
        QTest::newRow("Ctrl+Q in the window") << "window";
        QTest::newRow("close box") << "close box";
    }

    // Ctrl+Q wherever the focus is, and the window's close box, stop the
    // command waiting for the display, and the normal Exit follows. The
    // window's other keys stay held back while the command runs.
    void exitDuringAWait()
    {
        QFETCH(QString, how);
        SimProcess sim({QStringLiteral("--silent")});
        ControllerFixture fixture;
        QVERIFY2(showOnSilentDisplay(sim, fixture), qPrintable(sim.error()));
        TFormConfigZudured &form = *fixture.form;

        bool dialogShown = false;
        bool windowBlocked = true;
        QTimer::singleShot(700, &form, [&] {
            dialogShown = visibleProgressDialog() != nullptr;
            // A modal window would keep the window manager's close from the window.
            windowBlocked = QGuiApplication::modalWindow() != nullptr;
            if (how == QLatin1String("dialog")) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
            } else if (how == QLatin1String("window")) {
                QTest::keyClick(&form, Qt::Key_F5);
                QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
            } else {
                form.windowHandle()->close();
            }
        });
        std::unique_ptr<EscapeAtEveryWait> fallback;
        QTimer::singleShot(5000, &form, [&] { fallback = std::make_unique<EscapeAtEveryWait>(); });

        form.MReadAll->trigger();

        QVERIFY(dialogShown);
        QVERIFY(!windowBlocked);
        QVERIFY(!fallback);
        QCOMPARE(fixture.ui.progressTitles, QStringList{QStringLiteral("Read All")});
        // The close box shuts the link down under the wait at once.
        if (how != QLatin1String("close box"))
            QVERIFY(fixture.memoLines().contains(QStringLiteral("Read All stopped by the operator")));
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 5000);
        QVERIFY2(fixture.memoLines().last().startsWith(QStringLiteral("End session: ")),
                 qPrintable(fixture.memoLines().join(QLatin1Char('|'))));
        QVERIFY(!visibleProgressDialog());
    }

    void failedConnectLeavesOneBox_data()
    {
        QTest::addColumn<bool>("commServer");
        QTest::newRow("comm server gone") << true;
        QTest::newRow("missing port") << false;
    }

    // A command that cannot connect shows one error box: its progress
    // dialog neither covers the box while it waits for OK nor comes after.
    void failedConnectLeavesOneBox()
    {
        QFETCH(bool, commServer);
        const quint16 freePort = unusedLocalPort();
        ControllerFixture fixture(commServer
                                      ? QStringLiteral("[Comm]\nType=1\nTCPHost=127.0.0.1\nTCPPort=%1\n").arg(freePort)
                                      : QString());
        QVERIFY2(fixture.start(), qPrintable(fixture.startError));
        TFormConfigZudured &form = *fixture.form;
        if (!commServer)
            useSerialPort(form, QStringLiteral("/dev/zudured-no-such-port"));
        form.show();
        fixture.ui.boxLingerMs = 3 * ProgressDialog::ShowAfterMs;

        form.MReadAll->trigger();

        QCOMPARE(fixture.ui.messages.size(), 1);
        QVERIFY(fixture.ui.messages.first().text.startsWith(QStringLiteral("Error while connecting:")));
        QVERIFY2(fixture.ui.progressOverBoxes.isEmpty(), qPrintable(fixture.ui.progressOverBoxes.join('|')));
        QTest::qWait(2 * ProgressDialog::ShowAfterMs);
        QVERIFY(!visibleProgressDialog());
        QVERIFY(!form.Link.LinkBusy());
    }

    // While another client holds the comm server's line, a command waits
    // for its turn: the status bar says so, and one Escape ends the wait and
    // the whole command, with one connection error.
    void escapeEndsTheWaitForTheCommServer()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.error()));
        CommServerProcess server(sim.ptyPath());
        QVERIFY2(server.start(), qPrintable(server.error()));
        LineClient holder;
        QVERIFY(holder.connectTo(server.host(), server.port()));
        QVERIFY(holder.sendLine("USER=x BAUD=57600 PARITY=EVEN DATAB=8 STOPB=1 TOUT=100 RET=1"));
        QVERIFY(holder.readLine().startsWith("LOGIN=OK"));

        ControllerFixture fixture(
            QStringLiteral("[Comm]\nType=1\nTCPHost=%1\nTCPPort=%2\n").arg(server.host()).arg(server.port()));
        QVERIFY2(fixture.start(), qPrintable(fixture.startError));
        TFormConfigZudured &form = *fixture.form;
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const int linesBefore = int(fixture.memoLines().size());

        QString waiting;
        QTimer::singleShot(1000, &form, [&] {
            waiting = form.StatusState->fullText();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        // Should Escape be missed, the test fails instead of waiting 120 s.
        std::unique_ptr<EscapeAtEveryWait> fallback;
        QTimer::singleShot(5000, &form, [&] { fallback = std::make_unique<EscapeAtEveryWait>(); });

        form.MReadAll->trigger();

        const QString where = QStringLiteral("%1:%2").arg(server.host()).arg(server.port());
        QCOMPARE(waiting, QStringLiteral("Waiting for the comm server at %1\u2026 (Esc to stop)").arg(where));
        QCOMPARE(fixture.ui.messages.size(), 1);
        QCOMPARE(fixture.ui.messages.first().text,
                 QStringLiteral("Error while connecting:\rStopped waiting for the comm server %1.").arg(where));
        QCOMPARE(fixture.memoLines().mid(linesBefore),
                 (QStringList{QStringLiteral("Can not connect selected port !!!"),
                              QStringLiteral("Read All stopped by the operator")}));
        QVERIFY(!fallback);
        QVERIFY(!form.Link.LinkBusy());
        QCOMPARE(form.StatusState->fullText(), QStringLiteral("Last operation failed"));
    }

    void statusBarAndStaleMarks()
    {
        WindowRig rig;
        QVERIFY2(rig.started, qPrintable(rig.fixture.startError));
        TFormConfigZudured &form = rig.form();
        QCOMPARE(form.StatusLink->fullText(), form.CommSetup.COMPort + QStringLiteral(", 57600 baud, address 1"));
        QCOMPARE(form.StatusLastRead->text(), QStringLiteral("No good read yet"));

        form.MReadAllClick();
        QCOMPARE(form.StatusState->fullText(), QStringLiteral("Idle"));
        QVERIFY(form.StatusLastRead->text().startsWith(QStringLiteral("Last good read ")));
        for (TPanelSonda *panel : panels(form))
            QVERIFY(!panel->Stale());
        QVERIFY(form.EditTime->toolTip().isEmpty());

        // The display answers its presence check but no measurement.
        rig.peer.replyFilter = [](const QByteArray &request, const QByteArray &reply) {
            return DevicePeer::requestCommand(request) == zavsim::ComMeasure ? QByteArray() : reply;
        };
        form.MReadMeasureClick();
        QCOMPARE(form.StatusState->fullText(), QStringLiteral("Last operation failed"));
        for (TPanelSonda *panel : panels(form)) {
            QVERIFY(panel->Stale());
            QVERIFY2(panel->toolTip().contains(QStringLiteral("Read at ")), qPrintable(panel->toolTip()));
        }
        QVERIFY(form.EditTime->toolTip().startsWith(QStringLiteral("Read at ")));
        QVERIFY(form.EditTime->styleSheet().contains(QStringLiteral("#595959")));

        // Each reading is current again once it is read good.
        rig.peer.replyFilter = nullptr;
        form.MReadMeasureClick();
        QCOMPARE(form.StatusState->fullText(), QStringLiteral("Idle"));
        for (TPanelSonda *panel : panels(form)) {
            QVERIFY(!panel->Stale());
            QVERIFY(!panel->toolTip().contains(QStringLiteral("Read at ")));
        }
        QVERIFY(!form.EditTime->toolTip().isEmpty());
        form.ReadClockClick();
        QVERIFY(form.EditTime->toolTip().isEmpty());
        QVERIFY(!form.EditTime->styleSheet().contains(QStringLiteral("#595959")));
    }

    // Blocks that take a while: the dialog comes up during the page read
    // with the blocks done, and goes with the command.
    void progressDialogDuringAPageRead()
    {
        WindowRig rig;
        QVERIFY2(rig.started, qPrintable(rig.fixture.startError));
        TFormConfigZudured &form = rig.form();
        form.show();
        rig.peer.replyFilter = [](const QByteArray &request, const QByteArray &reply) {
            if (DevicePeer::requestCommand(request) == zavsim::ComGetFlash)
                QThread::msleep(400);
            return reply;
        };
        QStringList seen;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QProgressDialog *dialog = visibleProgressDialog())
                seen << dialog->labelText();
        });
        watch.start(10);

        form.MAsciiRead->trigger();

        watch.stop();
        QVERIFY(!form.TransferError);
        QCOMPARE(rig.fixture.ui.progressTitles, QStringList{QStringLiteral("BIN Read")});
        QVERIFY2(seen.contains(QStringLiteral("Character set page, 1 of 2 blocks done")), qPrintable(seen.join('|')));
        QVERIFY(!visibleProgressDialog());
    }
};

QTEST_MAIN(TestCommandProgress)
#include "tst_commandprogress.moc"
