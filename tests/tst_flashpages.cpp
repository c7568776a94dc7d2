/*
 * Runs the controller's page transfers end to end: a test starts a simulated display, lets the
 * form talk to it, triggers a menu action and then compares image, flags, memo and the display's
 * flash. SimProcess gives a separate simulator with a flash file, while DevicePeer lets a test
 * rewrite or drop single replies. A page travels as two blocks of 256 bytes, numbered 2 * page and
 * 2 * page + 1, so several tests break a transfer between the halves. The checks follow trigger()
 * directly and so rely on the command having finished when it returns.
 */
#include "CommServerProcess.h"
#include "ControllerFixture.h"
#include "DevicePeer.h"
#include "DeviceTestSupport.h"
#include "SimProcess.h"
#include "StderrCapture.h"
#include "TestFiles.h"
#include "ZavWire.h"

#include "settings/DisplayFormats.h"
#include "monitor/PanelSonda.h"

#include <QAction>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {
// The same seed gives the same bytes in each run, so a failure can be repeated. Different seeds
// keep old flash and new content apart.
QByteArray randomFlash(quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray flash(kImageSize, '\0');
    for (char &b : flash)
        b = char(random.bounded(256));
    return flash;
}

// Copies the page out of the form's image, so the result doesn't follow later transfers.
QByteArray imagePage(const TFormConfigZudured &form, int page)
{
    return QByteArray(reinterpret_cast<const char *>(form.Image.page(page)), kPageSize);
}

QByteArray bytes(const PageBuffer &buffer)
{
    return QByteArray(reinterpret_cast<const char *>(buffer.data()), int(buffer.size()));
}

// Block numbers of the flash requests (read or write) in order.
QList<int> flashBlocks(const QList<QByteArray> &requests, uint8_t command)
{
    // Keeps repeats and order, so the list shows retries as well as which blocks were left out.
    QList<int> blocks;
    for (const QByteArray &request : requests)
        if (DevicePeer::requestCommand(request) == command)
            blocks << DevicePeer::requestIndex(request);
    return blocks;
}

// A block reply as the device sends it, for any block number and data.
QByteArray blockReply(uint8_t block, const QByteArray &data)
{
    // The checksum is the XOR of command, block number and data; the two leading bytes stay out of
    // it. It is computed here for any block number, so a reply that names the wrong block is
    // otherwise well formed and can be turned down for its number alone.
    QByteArray out;
    out.append(char(zavsim::STX));
    out.append(char(0xE1));
    // Values sent through putByte take two characters each, while the frame bytes are appended
    // raw. With 256 data bytes the checksum therefore starts at index 2 + 2 + 2 + 512 = 518.
    zavsim::putByte(out, zavsim::ComGetFlash);
    zavsim::putByte(out, block);
    uint8_t sum = zavsim::ComGetFlash ^ block;
    for (char b : data) {
        zavsim::putByte(out, uint8_t(b));
        sum ^= uint8_t(b);
    }
    zavsim::putByte(out, sum);
    out.append(char(zavsim::ETX));
    out.append(char(zavsim::ReplyTrailer));
    return out;
}

// Simulator arguments for a wire paced at the given baud (none for 0).
QStringList pacedWire(int baud)
{
    // With 0 the list is empty and can be added to the other arguments without a condition.
    return baud > 0 ? QStringList{QStringLiteral("--baud"), QString::number(baud)} : QStringList();
}

// The lines a command added to the status memo.
class MemoWatch {
public:
    // Remembers how many lines the memo has now, so it must be created after the set-up and before
    // the command. It keeps a reference to the fixture and must not outlive it.
    explicit MemoWatch(const ControllerFixture &fixture) : m_fixture(fixture), m_start(fixture.memoLines().size()) {}
    QStringList added() const { return m_fixture.memoLines().mid(m_start); }

private:
    const ControllerFixture &m_fixture;
    int m_start;
};
} // namespace

// Each private slot is a test, and those with a _data partner run once for each of its rows. The
// bodies follow below in the order of the declarations.
class TestFlashPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init before each test and each data row. Fixed formats keep the expected
        // "23.5" and "dd.MM.yyyy" texts independent of the machine's locale.
        displayFormats().decimalSeparator = QLatin1Char('.');
        displayFormats().shortDate = QStringLiteral("dd.MM.yyyy");
        displayFormats().longTime = QStringLiteral("HH:mm:ss");
    }

    void pageReadFillsImageAndEditorCopy_data();
    void pageReadFillsImageAndEditorCopy();
    void pageWriteLandsInTheDeviceFlash_data();
    void pageWriteLandsInTheDeviceFlash();
    void replyNamingAnotherBlock_data();
    void replyNamingAnotherBlock();
    void refusedBlockRepliesChangeNothing_data();
    void refusedBlockRepliesChangeNothing();
    void secondBlockFailing();
    void pageWriteWithTheFirstBlockRefused_data();
    void pageWriteWithTheFirstBlockRefused();
    void pageWriteCutAfterTheFirstBlock_data();
    void pageWriteCutAfterTheFirstBlock();

    void readAllAgainstTheSimulator();
    void displaysTheWireAllows_data();
    void displaysTheWireAllows();
    void readAllAgainstAnAbsentDevice();
    void readAllWithoutAPort_data();
    void readAllWithoutAPort();
};

void TestFlashPages::pageReadFillsImageAndEditorCopy_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("charsCopy");
    QTest::addColumn<int>("baud");    // 0: the simulator does not pace the wire
    // The charsCopy column says which editor copy the page must reach: page 28 goes to
    // CharsPageCopy and page 29 to ProgramPageCopy.
    QTest::newRow("Ascii tab") << "MAsciiRead" << 28 << true << 0;
    QTest::newRow("Strings") << "MStringsRead" << 29 << false << 0;
    QTest::newRow("Ascii tab at 9600 baud") << "MAsciiRead" << 28 << true << 9600;
    QTest::newRow("Strings at 1200 baud") << "MStringsRead" << 29 << false << 1200;
}

void TestFlashPages::pageReadFillsImageAndEditorCopy()
{
    QFETCH(QString, action);
    QFETCH(int, page);
    QFETCH(bool, charsCopy);
    QFETCH(int, baud);
    QTemporaryDir dir;
    const QString flashPath = dir.filePath(QStringLiteral("flash.bin"));
    const QByteArray flash = randomFlash(7);
    writeAll(flashPath, flash);
    SimProcess sim(QStringList{QStringLiteral("--flash"), flashPath, QStringLiteral("--verbose")} + pacedWire(baud));
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, sim.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    // The baud goes to both ends: the simulator got it as an argument, the form gets it here,
    // after the port was set up and before the command connects.
    if (baud > 0)
        form.CommSetup.Baud = QString::number(baud);
    const QString captionBefore = form.windowTitle();
    // The flag is set in advance, so the check below proves that a good read clears it and doesn't
    // just leave it alone.
    form.TransferError = true;

    form.findChild<QAction *>(action)->trigger();

    // Page 28 is compared with flash bytes 28 * 512 onwards; the loop after it makes sure that no
    // other page was touched.
    QCOMPARE(imagePage(form, page), flash.mid(page * kPageSize, kPageSize));
    for (int other = 0; other < kPageCount; ++other)
        if (other != page)
            QCOMPARE(imagePage(form, other), QByteArray(kPageSize, '\0'));
    QCOMPARE(bytes(charsCopy ? form.Image.CharsPageCopy : form.Image.ProgramPageCopy),
             flash.mid(page * kPageSize, kPageSize));
    // The copy of the other editor must stay empty.
    QCOMPARE(bytes(charsCopy ? form.Image.ProgramPageCopy : form.Image.CharsPageCopy), QByteArray(kPageSize, '\0'));
    QVERIFY(!form.TransferError);
    // A read counts as a change of the image, and the star in the title shows it.
    QVERIFY(form.BufferChanged);
    QVERIFY(form.windowTitle() != captionBefore);
    QCOMPARE(form.windowTitle(), QStringLiteral("Zudured 1 *"));
    // Each block is asked for once and in ascending order, for page 28 blocks 56 and 57.
    QCOMPARE(flashBlocks(simRequests(sim), zavsim::ComGetFlash), (QList<int>{2 * page, 2 * page + 1}));
    // The command has to close the link again and give up its busy state, or the next command
    // could not start afresh.
    QVERIFY(!form.Link.LinkOpen());
    QVERIFY(!form.Link.LinkBusy());
}

void TestFlashPages::pageWriteLandsInTheDeviceFlash_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("filled");     // false: the page nobody loaded
    QTest::addColumn<int>("baud");
    QTest::newRow("Ascii tab") << "MAsciiWrite" << 28 << true << 0;
    QTest::newRow("Strings") << "MStringsWrite" << 29 << true << 0;
    // With filled false the page is still all zeros, and it is sent like any other: writing does
    // not require an earlier read.
    QTest::newRow("unloaded page sends zeros") << "MStringsWrite" << 29 << false << 0;
    // A 521-byte block request takes 600 ms on the wire at 9600 baud.
    QTest::newRow("Strings at 9600 baud") << "MStringsWrite" << 29 << true << 9600;
    // At an eighth of that speed a block takes about 4.8 seconds, so the wait for an answer has to
    // allow for the baud.
    QTest::newRow("Ascii tab at 1200 baud") << "MAsciiWrite" << 28 << true << 1200;
}

void TestFlashPages::pageWriteLandsInTheDeviceFlash()
{
    QFETCH(QString, action);
    QFETCH(int, page);
    QFETCH(bool, filled);
    QFETCH(int, baud);
    QTemporaryDir dir;
    const QString flashPath = dir.filePath(QStringLiteral("flash.bin"));
    const QByteArray before = randomFlash(3);
    writeAll(flashPath, before);
    SimProcess sim(QStringList{QStringLiteral("--flash"), flashPath} + pacedWire(baud));
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, sim.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    if (baud > 0)
        form.CommSetup.Baud = QString::number(baud);
    // Stays all zeros for the unloaded row and is then what the flash must hold.
    QByteArray content(kPageSize, '\0');
    if (filled) {
        content = randomFlash(11).left(kPageSize);
        // The bytes go straight into the image and bypass the editors, so BufferChanged is still
        // clear when the command starts.
        std::copy(content.begin(), content.end(), form.Image.page(page));
    }
    const QString caption = form.windowTitle();

    form.findChild<QAction *>(action)->trigger();

    // The file is read once, right after the command, so both blocks must have reached it by then.
    const QByteArray after = readAll(flashPath);
    QCOMPARE(after.size(), kImageSize);
    QCOMPARE(after.mid(page * kPageSize, kPageSize), content);
    // The parts before and after the page must be byte for byte the old flash, which shows that
    // the block numbers were right.
    QCOMPARE(after.left(page * kPageSize), before.left(page * kPageSize));
    QCOMPARE(after.mid((page + 1) * kPageSize), before.mid((page + 1) * kPageSize));
    QVERIFY(!form.TransferError);
    // Sending a page doesn't alter the image, so neither the flag nor the title may change.
    QVERIFY(!form.BufferChanged);
    QCOMPARE(form.windowTitle(), caption);
    QVERIFY(fixture.memoLines().filter(QStringLiteral(" !!!")).isEmpty());
}

// A reply for another block than the one asked is no answer: with one
// attempt the read fails and changes nothing; with attempts left the block
// is asked again and lands where it belongs.
void TestFlashPages::replyNamingAnotherBlock_data()
{
    QTest::addColumn<int>("attempts");
    QTest::newRow("one attempt") << 1;
    QTest::newRow("two attempts") << 2;
}

void TestFlashPages::replyNamingAnotherBlock()
{
    QFETCH(int, attempts);
    DevicePeer peer;
    QVERIFY(peer.start());
    peer.device().flash() = randomFlash(5);
    // Real data of block 58, so the reply is believable and would fill the first half of page 29
    // if the form filed it under the number it names.
    const QByteArray foreign = peer.device().flash().mid(58 * 256, 256);
    // Block 56 is answered once as block 58, the first half of page 29.
    std::atomic<bool> once{true};
    peer.setRewrite([foreign, &once](const QByteArray &request, const QByteArray &reply) {
        // The exchange returns true just the first time, so a repeated request for block 56 gets
        // the true reply.
        if (DevicePeer::requestCommand(request) == zavsim::ComGetFlash && DevicePeer::requestIndex(request) == 56
            && once.exchange(false))
            return blockReply(58, foreign);
        return reply;
    });
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    // Retrying counts all attempts, not the extra ones: 1 means that the block is asked for once.
    form.CommSetup.Retrying = uint8_t(attempts);

    form.MAsciiRead->trigger();

    const QByteArray deviceFlash = peer.device().flash();
    // Holds for both rows: the foreign block must not be stored under its own number either.
    QCOMPARE(imagePage(form, 29), QByteArray(kPageSize, '\0'));
    if (attempts == 1) {
        QCOMPARE(flashBlocks(peer.requests(), zavsim::ComGetFlash), QList<int>{56});
        QVERIFY(form.TransferError);
        QCOMPARE(imagePage(form, 28), QByteArray(kPageSize, '\0'));
        QVERIFY(!form.BufferChanged);
    } else {
        // Only the failed block is repeated; the read then goes on with block 57.
        QCOMPARE(flashBlocks(peer.requests(), zavsim::ComGetFlash), (QList<int>{56, 56, 57}));
        QVERIFY(!form.TransferError);
        QCOMPARE(imagePage(form, 28), deviceFlash.mid(28 * kPageSize, kPageSize));
        QCOMPARE(bytes(form.Image.CharsPageCopy), deviceFlash.mid(28 * kPageSize, kPageSize));
        QCOMPARE(form.windowTitle(), QStringLiteral("Zudured 1 *"));
    }
}

void TestFlashPages::refusedBlockRepliesChangeNothing_data()
{
    QTest::addColumn<int>("kind");
    // The replies of the first two rows have a good checksum and full length, so just the block
    // number speaks against them. The other rows damage the frame or send nothing.
    QTest::newRow("block number 64") << 0;
    QTest::newRow("block number 255") << 1;
    QTest::newRow("one byte short") << 2;
    QTest::newRow("bad checksum") << 3;
    QTest::newRow("no reply") << 4;
}

void TestFlashPages::refusedBlockRepliesChangeNothing()
{
    QFETCH(int, kind);
    DevicePeer peer;
    QVERIFY(peer.start());
    peer.setRewrite([kind](const QByteArray &request, const QByteArray &reply) {
        if (DevicePeer::requestCommand(request) != zavsim::ComGetFlash)
            return reply;
        const QByteArray data(256, '\x5A');
        switch (kind) {
        case 0:
            return blockReply(64, data);
        case 1:
            return blockReply(255, data);
        case 2:
            // Cuts the last byte of the frame and leaves the rest intact.
            return reply.left(reply.size() - 1);
        case 3: {
            QByteArray bad = reply;
            // Flips one bit in the first character of the checksum; the block number and the data
            // stay correct.
            bad[518] = char(bad[518] ^ 0x01);
            return bad;
        }
        default:
            return QByteArray();
        }
    });
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    const QString caption = form.windowTitle();

    form.MStringsRead->trigger();

    QVERIFY(form.TransferError);
    // The whole image is compared, not just page 29, since a wrong block number could put the data
    // anywhere.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(form.Image.EEBuffer.data()), kImageSize),
             QByteArray(kImageSize, '\0'));
    QVERIFY(!form.BufferChanged);
    QCOMPARE(form.windowTitle(), caption);
    // The read gives up at its first block and doesn't ask for block 59.
    QCOMPARE(flashBlocks(peer.requests(), zavsim::ComGetFlash), QList<int>{58});
    // A failed page read shows in TransferError and adds no error line to the memo, unlike a
    // failed write.
    QVERIFY(fixture.memoLines().filter(QStringLiteral(" !!!")).isEmpty());
    QVERIFY(!form.Link.LinkBusy());
}

void TestFlashPages::secondBlockFailing()
{
    DevicePeer peer;
    QVERIFY(peer.start());
    peer.setRewrite([](const QByteArray &request, const QByteArray &reply) {
        // Block 56 gets its normal reply; just the second half of page 28 goes unanswered.
        return DevicePeer::requestCommand(request) == zavsim::ComGetFlash && DevicePeer::requestIndex(request) == 57
                   ? QByteArray()
                   : reply;
    });
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;

    form.MAsciiRead->trigger();

    QVERIFY(form.TransferError);
    // A block enters the image as soon as it is accepted and is not taken back when the next one
    // fails, so the page is left with a new first half and an untouched second half.
    QCOMPARE(imagePage(form, 28), peer.device().flash().mid(56 * 256, 256) + QByteArray(256, '\0'));
    // The editor copy is filled only after both blocks, so the editor doesn't get half a page.
    QCOMPARE(bytes(form.Image.CharsPageCopy), QByteArray(kPageSize, '\0'));
    QVERIFY(!form.BufferChanged);
}

void TestFlashPages::pageWriteWithTheFirstBlockRefused_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("block");
    // Each page has its own error text, and block is the first one of that page: 2 * 28 = 56 and 2
    // * 29 = 58.
    QTest::newRow("Ascii tab") << "MAsciiWrite" << "Error send block Ascii !!!" << 56;
    QTest::newRow("Strings") << "MStringsWrite" << "Error send block string !!!" << 58;
}

void TestFlashPages::pageWriteWithTheFirstBlockRefused()
{
    QFETCH(QString, action);
    QFETCH(QString, line);
    QFETCH(int, block);
    DevicePeer peer;
    QVERIFY(peer.start());
    peer.setRewrite([](const QByteArray &request, const QByteArray &reply) {
        // The reply handed in here is already made, so what gets lost is the acknowledgement, and
        // the form can't know that the block arrived.
        return DevicePeer::requestCommand(request) == zavsim::ComPutFlash ? QByteArray() : reply;
    });
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    MemoWatch memo(fixture);

    form.findChild<QAction *>(action)->trigger();

    // The second block must not be sent after a failed first one.
    QCOMPARE(flashBlocks(peer.requests(), zavsim::ComPutFlash), QList<int>{block});
    // Exactly one line: no block was acknowledged, so the warning about a half written page is not
    // given.
    QCOMPARE(memo.added(), QStringList{line});
    QVERIFY(form.TransferError);
    QVERIFY(!form.BufferChanged);
}

void TestFlashPages::pageWriteCutAfterTheFirstBlock_data()
{
    QTest::addColumn<bool>("exit");
    QTest::addColumn<QStringList>("added");
    // Both rows must end with the warning. The failed block adds its error line first; an exit is
    // no transfer error and adds none.
    QTest::newRow("display gone after the first block")
        << false << QStringList{"Error send block Ascii !!!", "Page 28 on the display may be half written: write it again."};
    QTest::newRow("exit during the first block")
        << true << QStringList{"Page 28 on the display may be half written: write it again."};
}

// The display took the first block of page 28 and not the second: it holds
// a new first half and an old second half, and the memo names the page (at
// an exit, standard error too).
void TestFlashPages::pageWriteCutAfterTheFirstBlock()
{
    QFETCH(bool, exit);
    QFETCH(QStringList, added);
    DevicePeer peer;
    QVERIFY(peer.start());
    // Taken before the write, to be compared later with the half that must survive.
    const QByteArray old = peer.device().flash().mid(28 * kPageSize, kPageSize);
    peer.setRewrite([exit](const QByteArray &request, const QByteArray &reply) {
        if (DevicePeer::requestCommand(request) != zavsim::ComPutFlash)
            return reply;
        // A slow first block, so that the exit comes while it is on its way.
        if (exit && DevicePeer::requestIndex(request) == 56)
            QThread::msleep(800);
        // Leaves block 57 unanswered. In the exit row the request for it must not even be sent.
        return DevicePeer::requestIndex(request) == 57 ? QByteArray() : reply;
    });
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    // The wait has to be longer than the 800 ms delay, or block 56 would time out and the page
    // would not count as begun.
    if (exit)
        form.CommSetup.TimeOut = 3000;
    const QByteArray content(kPageSize, '\x5A');
    std::copy(content.begin(), content.end(), form.Image.page(28));
    MemoWatch memo(fixture);
    // The timer can fire only while the command waits and handles events. At 300 ms block 56 has
    // been sent and its reply, held back for 800 ms, is still to come, so the exit falls between
    // the two blocks.
    if (exit)
        QTimer::singleShot(300, &form, [&form] { form.ShutdownOnSignal(); });
    // Capturing starts just before the command, after the set-up has had its chance to print.
    StderrCapture standardError;

    form.MAsciiWrite->trigger();

    QStringList lines = memo.added();
    // Lines about the end of the session belong to the exit and not to the transfer, so they are
    // left out of the comparison.
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("End session: ")); });
    QCOMPARE(lines, added);
    // The warning goes to standard error in the exit row only, where the memo is about to
    // disappear with the window.
    QCOMPARE(standardError.text().contains("Page 28 on the display may be half written: write it again."), exit);
    // At an exit the block under way is finished and the next one is not started.
    QCOMPARE(flashBlocks(peer.requests(), zavsim::ComPutFlash), exit ? QList<int>{56} : (QList<int>{56, 57}));
    if (exit) {
        // The acknowledged block is in the flash, and the second 256 bytes are still the old ones.
        QCOMPARE(peer.device().flash().mid(28 * kPageSize, kPageSize), content.left(256) + old.mid(256));
        QVERIFY(fixture.ui.errors.isEmpty());
    }
}

void TestFlashPages::readAllAgainstTheSimulator()
{
    QTemporaryDir dir;
    const QString flashPath = dir.filePath(QStringLiteral("flash.bin"));
    const QByteArray flash = randomFlash(9);
    writeAll(flashPath, flash);
    // The readings are given to the simulator so that the panels have known values to show.
    SimProcess sim({QStringLiteral("--flash"), flashPath, QStringLiteral("--temp"), QStringLiteral("23.5"),
                    QStringLiteral("--rh"), QStringLiteral("61")});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, sim.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    MemoWatch memo(fixture);

    form.MReadAll->trigger();

    // A Read All without trouble writes nothing to the memo.
    QVERIFY(memo.added().isEmpty());
    QVERIFY(!form.TransferError);
    // All nine parameter bytes are compared, so a shifted or shortened reply would show.
    QCOMPARE(form.ParamTable, (std::array<uint8_t, 9>{33, 100, 5, 20, 75, 8, 15, 20, 1}));
    QCOMPARE(bytes(form.Image.CharsPageCopy), flash.mid(28 * kPageSize, kPageSize));
    QCOMPARE(bytes(form.Image.ProgramPageCopy), flash.mid(29 * kPageSize, kPageSize));
    QVERIFY(form.DeviceTime.date().year() >= 2000);
    QVERIFY(form.EditTime->text().endsWith(form.DeviceTime.date().toString(QStringLiteral("dd.MM.yyyy"))));
    QCOMPARE(form.PanelSondaTemp->Caption(), QStringLiteral("23.5"));
    // The argument was "61": the panel adds one decimal place.
    QCOMPARE(form.PanelSondaRH->Caption(), QStringLiteral("61.0"));
    // No reading is given for this panel; it must become active from the temperature and humidity
    // read.
    QCOMPARE(form.PanelSondaEMC->State(), sActiv);
    QVERIFY(form.BufferChanged);
}

// Read All and a page write against displays that echo indices as they
// may, or send every block reply twice, on the serial port and through the
// comm server.
void TestFlashPages::displaysTheWireAllows_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("commServer");
    const QList<QPair<const char *, QStringList>> displays{
        {"plain", {}},
        {"block writes acknowledged with index 0", {QStringLiteral("--ack-index-zero")}},
        {"short reads answered with another index", {QStringLiteral("--read-index-other")}},
        {"every block reply sent twice", {QStringLiteral("--repeat-blocks"), QStringLiteral("5")}},
    };
    // Each display gets two rows, one for each kind of connection, which makes eight. newRow
    // copies its tag, so the temporary string may go away after the call.
    for (const auto &display : displays) {
        QTest::newRow(qPrintable(QStringLiteral("%1, serial").arg(QLatin1String(display.first))))
            << display.second << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, comm server").arg(QLatin1String(display.first))))
            << display.second << true;
    }
}

void TestFlashPages::displaysTheWireAllows()
{
    QFETCH(QStringList, faults);
    QFETCH(bool, commServer);
    QTemporaryDir dir;
    const QString flashPath = dir.filePath(QStringLiteral("flash.bin"));
    const QByteArray flash = randomFlash(13);
    writeAll(flashPath, flash);
    SimProcess sim(QStringList{QStringLiteral("--flash"), flashPath} + faults);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    // Declared before the fixture and so destroyed after it: the form is gone before the server it
    // talks to stops, and the simulator goes last.
    std::unique_ptr<CommServerProcess> server;
    ControllerFixture fixture;
    // Starts without choosing a port, since the row decides below between serial port and comm
    // server.
    QVERIFY(fixture.start());
    TFormConfigZudured &form = *fixture.form;
    if (commServer) {
        // The server takes over the simulator's port, and the form reaches the display only
        // through host and port number.
        server = std::make_unique<CommServerProcess>(sim.ptyPath());
        QVERIFY2(server->start(), qPrintable(server->error()));
        form.CommSetup.Type = 1;
        form.CommSetup.TCPHost = server->host();
        form.CommSetup.TCPPort = QString::number(server->port());
    } else {
        useSerialPort(form, sim.ptyPath());
    }
    // Up to three attempts for each request. The memo check below still demands that nothing is
    // reported as an error.
    form.CommSetup.Retrying = 3;
    MemoWatch memo(fixture);

    form.MReadAll->trigger();

    QCOMPARE(memo.added(), QStringList());
    QVERIFY(!form.TransferError);
    QCOMPARE(form.ParamTable[0], uint8_t(33));
    QCOMPARE(bytes(form.Image.CharsPageCopy), flash.mid(28 * kPageSize, kPageSize));
    QCOMPARE(bytes(form.Image.ProgramPageCopy), flash.mid(29 * kPageSize, kPageSize));
    QCOMPARE(form.PanelSondaEMC->State(), sActiv);

    // The character set page goes back with every byte changed.
    for (int i = 0; i < kPageSize; ++i)
        form.Image.page(28)[i] = uint8_t(~form.Image.page(28)[i]);
    // Each byte was inverted and so differs from the flash; a byte that didn't arrive can't pass
    // unnoticed. The copy is taken before the write, as the value to find on the display.
    const QByteArray written = imagePage(form, 28);
    form.MAsciiWrite->trigger();
    QVERIFY(!form.TransferError);
    // The watch began before Read All, so this one line covers both commands.
    QCOMPARE(memo.added(), QStringList{QStringLiteral("Page 28 written to the display")});
    // Another process writes the file, so the comparison is repeated until it holds or the time
    // limit of QTRY_COMPARE runs out.
    QTRY_COMPARE(readAll(flashPath).mid(28 * kPageSize, kPageSize), written);
}

void TestFlashPages::readAllAgainstAnAbsentDevice()
{
    DevicePeer peer;
    QVERIFY(peer.start());
    // Drops the answer to every request, so the port opens normally but nobody seems to be there.
    peer.setRewrite([](const QByteArray &, const QByteArray &) { return QByteArray(); });
    ControllerFixture fixture;
    QVERIFY(startOnSerialPort(fixture, peer.ptyPath()));
    TFormConfigZudured &form = *fixture.form;
    MemoWatch memo(fixture);
    // Must exist before the command starts and last until it returns, because it acts during the
    // waits inside trigger().
    EscapeAtEveryWait escape;

    form.MReadAll->trigger();

    // Escape ends the whole command in its first step, the parameter read,
    // which clears the error flag before it looks for the device.
    QCOMPARE(memo.added(),
             (QStringList{QStringLiteral("Detect device error !!!"), QStringLiteral("Read All stopped by the operator")}));
    QVERIFY(!form.TransferError);
    QVERIFY(!form.BufferChanged);
    QVERIFY(!form.Link.LinkBusy());
    // Only presence checks went out.
    for (const QByteArray &request : peer.requests())
        QCOMPARE(DevicePeer::requestCommand(request), uint8_t(zavsim::ComParam));
}

void TestFlashPages::readAllWithoutAPort_data()
{
    QTest::addColumn<bool>("flagBefore");
    QTest::addColumn<QStringList>("lines");
    const QString refused = QStringLiteral("Can not connect selected port !!!");
    // The first step cannot connect: one box, and the command stops there.
    QTest::newRow("flag clear before") << false << QStringList{refused};
    QTest::newRow("flag set before") << true << QStringList{refused, "Error read params !!!"};
}

void TestFlashPages::readAllWithoutAPort()
{
    QFETCH(bool, flagBefore);
    QFETCH(QStringList, lines);
    ControllerFixture fixture;
    // The set-up succeeds although the path doesn't exist; the port is opened only when the
    // command connects.
    QVERIFY(startOnSerialPort(fixture, fixture.home() + QStringLiteral("/no-such-port")));
    TFormConfigZudured &form = *fixture.form;
    // The failure to connect comes before the parameter read would clear the flag. An old error
    // therefore survives, and the command takes it for its own and adds the second line.
    form.TransferError = flagBefore;
    MemoWatch memo(fixture);

    form.MReadAll->trigger();

    QCOMPARE(memo.added(), lines);
    // One message box for the whole command: the later steps must not try to connect again.
    QCOMPARE(fixture.ui.messages.size(), 1);
    QVERIFY(fixture.ui.messages.constFirst().text.startsWith(QStringLiteral("Error while connecting:")));
    // The flag has to keep its earlier value in both rows, since no transfer took place.
    QCOMPARE(form.TransferError, flagBefore);
    QVERIFY(!form.Link.LinkBusy());
}

// The form is made of widgets, so this program needs a full application object, not just the core
// one.
QTEST_MAIN(TestFlashPages)
#include "tst_flashpages.moc"
