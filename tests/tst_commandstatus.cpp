/*
 * Exercises two models without a window or a device: the step outline of a compound command, and
 * the link status with its state texts and the age of its readings. Every test builds its own
 * objects and drives them by direct calls, passing the times in, so no result depends on the
 * clock. The link model is fed in brackets: an operation begins, good readings are reported inside
 * it, and its end says whether it failed. A command can bracket several operations, which changes
 * when a reading counts as out of date.
 */
#include "device/CommandSteps.h"
#include "device/LinkStatus.h"

#include <QtTest>

namespace {
// Two moments 30 seconds apart. They differ so that a comparison can tell which of two reads a
// time came from.
const QDateTime kRead(QDate(2026, 3, 4), QTime(10, 20, 30));
const QDateTime kLater(QDate(2026, 3, 4), QTime(10, 21, 0));

// A step given 0 blocks still counts as one unit of progress, so the total is 1 + 2 + 2 + 1 + 1 =
// 7.
CommandSteps readAllSteps()
{
    return CommandSteps(QStringLiteral("Read All"), {{QStringLiteral("parameters"), 0},
                                                     {QStringLiteral("character set page"), 2},
                                                     {QStringLiteral("display program page"), 2},
                                                     {QStringLiteral("clock"), 0},
                                                     {QStringLiteral("measurements"), 0}});
}
} // namespace

// The step outline of a compound command and the link's status model,
// without a window.
class TestCommandStatus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stepsCountBlocksAndName()
    {
        CommandSteps steps = readAllSteps();
        QCOMPARE(steps.total(), 7);
        QCOMPARE(steps.value(), 0);
        QCOMPARE(steps.label(), QStringLiteral("Step 1 of 5: parameters"));
        // Step numbers passed in start at 0, while the label counts from 1. The finished first
        // step gives 1 and the one block done gives 1 more, hence the value 2.
        steps.beginStep(1);
        steps.blocksDone(1);
        QCOMPARE(steps.value(), 2);
        QCOMPARE(steps.label(), QStringLiteral("Step 2 of 5: character set page, 1 of 2 blocks done"));
        steps.blocksDone(5);    // never more than the step has
        // 1 for the parameters step plus the 2 blocks this step holds, not 1 + 5.
        QCOMPARE(steps.value(), 3);
        // Jumping ahead counts the skipped steps as done: 1 + 2 + 2 + 1 = 6 before the last step
        // starts.
        steps.beginStep(4);
        QCOMPARE(steps.value(), 6);

        // With a single step the label drops the "Step 1 of 1" part and starts with a capital
        // letter.
        CommandSteps page(QStringLiteral("BIN Read"), {{QStringLiteral("character set page"), 2}});
        QCOMPARE(page.total(), 2);
        QCOMPARE(page.label(), QStringLiteral("Character set page, 0 of 2 blocks done"));
    }

    void theFirstStopReasonStays()
    {
        CommandSteps steps = readAllSteps();
        QVERIFY(!steps.stopped());
        steps.stop(CommandSteps::StopReason::NotConnected);
        steps.stop(CommandSteps::StopReason::Stopped);
        QVERIFY(steps.stopped());
        QCOMPARE(steps.stopReason(), CommandSteps::StopReason::NotConnected);
    }

    void statesAndTexts()
    {
        TCommSetup setup;
        setup.COMPort = QStringLiteral("/dev/ttyUSB0");
        setup.Address = 3;
        setup.Baud = QStringLiteral("1200");
        QCOMPARE(LinkStatus::linkText(setup), QStringLiteral("/dev/ttyUSB0, 1200 baud, address 3"));
        LinkStatus status;
        QCOMPARE(status.stateText(setup), QStringLiteral("Idle"));
        QCOMPARE(status.lastReadText(), QStringLiteral("No good read yet"));
        status.operationBegun();
        QCOMPARE(status.stateText(setup), QStringLiteral("Busy"));
        status.waitBegun();
        QCOMPARE(status.stateText(setup),
                 QStringLiteral("Waiting for the display on /dev/ttyUSB0\u2026 (Esc to stop)"));
        // The setup is handed in with each call, so the waiting text follows a changed setup
        // without any new state call.
        setup.Type = 1;
        setup.TCPHost = QStringLiteral("10.0.0.7");
        setup.TCPPort = QStringLiteral("9099");
        QCOMPARE(status.stateText(setup), QStringLiteral("Waiting for the display on 10.0.0.7:9099\u2026 (Esc to stop)"));
        // The operation is still open when the wait ends, so the state goes back to Busy, not to
        // Idle.
        status.waitEnded();
        QCOMPARE(status.state(), LinkStatus::State::Busy);
        // A failed end carries a time too, but it must not become the last good read.
        status.operationEnded(true, kLater);
        QCOMPARE(status.stateText(setup), QStringLiteral("Last operation failed"));
        QCOMPARE(status.lastReadText(), QStringLiteral("No good read yet"));
        status.operationBegun();
        status.operationEnded(false, kRead);
        QCOMPARE(status.state(), LinkStatus::State::Idle);
        QCOMPARE(status.lastReadText(), QStringLiteral("Last good read 10:20:30"));
    }

    void readingsGoStaleAfterAFailure()
    {
        LinkStatus status;
        // Never read: nothing to mark.
        status.operationBegun();
        status.operationEnded(true, kRead);
        QVERIFY(!status.isStale(LinkStatus::Temp));

        status.operationBegun();
        status.readingGood(LinkStatus::Temp, kRead);
        status.readingGood(LinkStatus::Clock, kRead);
        status.operationEnded(false, kRead);
        QVERIFY(!status.isStale(LinkStatus::Temp));

        // A later failed operation leaves both out of date.
        status.operationBegun();
        status.operationEnded(true, kLater);
        QVERIFY(status.isStale(LinkStatus::Temp));
        QVERIFY(status.isStale(LinkStatus::Clock));
        QVERIFY(status.staleText(LinkStatus::Temp).startsWith(QStringLiteral("Read at 10:20:30")));

        // The next good read of one makes that one current again.
        status.operationBegun();
        status.readingGood(LinkStatus::Temp, kLater);
        status.operationEnded(false, kLater);
        QVERIFY(!status.isStale(LinkStatus::Temp));
        QVERIFY(status.isStale(LinkStatus::Clock));
        QCOMPARE(status.readAt(LinkStatus::Temp), kLater);
    }

    // Read All: the clock read in step 4 is not out of date when step 5 fails.
    void aCommandCountsAsOne()
    {
        LinkStatus status;
        status.operationBegun();
        status.readingGood(LinkStatus::Clock, kRead);
        status.readingGood(LinkStatus::Temp, kRead);
        status.operationEnded(false, kRead);

        // Inside a command, staleness is judged over the whole command, so the failing second
        // operation spares the clock read by the first. Temp was last read before the command
        // began and goes stale.
        status.commandBegun();
        status.operationBegun();
        status.readingGood(LinkStatus::Clock, kLater);
        status.operationEnded(false, kLater);
        status.operationBegun();
        status.operationEnded(true, kLater);
        status.commandEnded();
        QVERIFY(!status.isStale(LinkStatus::Clock));
        QVERIFY(status.isStale(LinkStatus::Temp));
    }
};

QTEST_GUILESS_MAIN(TestCommandStatus)
#include "tst_commandstatus.moc"
