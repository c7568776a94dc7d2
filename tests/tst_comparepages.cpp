#include "ControllerFixture.h"
#include "DeviceTestSupport.h"
#include "LoopbackDevice.h"
#include "SimProcess.h"
#include "TestFiles.h"

#include "editors/FormCompare.h"

#include <QAction>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int kChars = 28;
constexpr int kProgram = 29;
// 'A' (glyph 33), its leftmost column; program 3's duration.
constexpr int kGlyphA = kChars * kPageSize + 5 * 33 + 4;
constexpr int kDurationOf3 = kProgram * kPageSize + 390 + 2 * 10 + 4;
// The overwrite question names the page.
QString overwriteQuestion(int page)
{
    return QStringLiteral("The display's %1 has changed since it was read. Overwrite it?")
        .arg(page == kChars ? QStringLiteral("character set page") : QStringLiteral("display program page"));
}

QByteArray page(const QByteArray &flash, int number)
{
    return flash.mid(number * kPageSize, kPageSize);
}

QByteArray imagePage(TFormConfigZudured &form, int number)
{
    return QByteArray(reinterpret_cast<const char *>(form.Image.page(number)), kPageSize);
}

// What the compare view showed, read when it was shown.
struct Shown {
    QString chars;
    QString program;
    QStringList glyphs;         // "A:65:$41 7F 08 08 08 7F | 7F 08 08 08 7E"
    bool glyphPictures = false; // every row has both pictures
    int charsBytes = 0;
    QStringList fields;         // "Program 3 Duration|5|9"
};

QString cell(const QTableWidget *table, int row, int column)
{
    return table->item(row, column) ? table->item(row, column)->text() : QString();
}

// Answers the compare view by reading it.
std::function<int(QDialog &)> readView(Shown &shown)
{
    return [&shown](QDialog &dialog) {
        auto &view = static_cast<TFormCompare &>(dialog);
        shown.chars = view.LabelChars->text();
        shown.program = view.LabelProgram->text();
        shown.glyphPictures = true;
        for (int row = 0; row < view.GlyphTable->rowCount(); ++row) {
            shown.glyphs << cell(view.GlyphTable, row, 0) + QLatin1Char(' ') + cell(view.GlyphTable, row, 3)
                    + QStringLiteral(" | ") + cell(view.GlyphTable, row, 4);
            for (int column : {1, 2})
                shown.glyphPictures = shown.glyphPictures
                    && !view.GlyphTable->item(row, column)->data(Qt::DecorationRole).value<QPixmap>().isNull();
        }
        shown.charsBytes = view.CharsBytes->rowCount();
        for (int row = 0; row < view.ProgramTable->rowCount(); ++row)
            shown.fields << QStringList{cell(view.ProgramTable, row, 0), cell(view.ProgramTable, row, 1),
                                        cell(view.ProgramTable, row, 2)}
                                .join(QLatin1Char('|'));
        return int(QDialog::Accepted);
    };
}

QString hexBytes(const QByteArray &flash, int glyphStart)
{
    return flash.mid(glyphStart, 5).toHex(' ').toUpper();
}

// A started main window whose link reaches the simulated display in
// process, or a real port when told so.
struct Rig {
    explicit Rig(bool inProcess = true)
    {
        started = fixture.start();
        if (started && inProcess)
            fixture.form->Link.setTransportFactory(peer.factory());
    }
    TFormConfigZudured &form() { return *fixture.form; }
    QByteArray &flash() { return peer.device.flash(); }

    ControllerFixture fixture;
    LoopbackDevice peer;
    bool started = false;
};
} // namespace

// "ZAV display" > "BIN" > "Compare", and the question before a page write
// overwrites what changed on the display since it was read.
class TestComparePages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void compareShowsTheDifferences_data();
    void compareShowsTheDifferences();
    void compareOfEqualPages();
    void writeAsksWhenTheDisplayChanged_data();
    void writeAsksWhenTheDisplayChanged();
    void checkReadFailing();
};

void TestComparePages::compareShowsTheDifferences_data()
{
    QTest::addColumn<bool>("overSerial");
    QTest::newRow("simulator in process") << false;
    QTest::newRow("simulator on a pseudo-terminal") << true;
}

// The image comes from a BIN file with one glyph and one program field
// changed against the display.
void TestComparePages::compareShowsTheDifferences()
{
    QFETCH(bool, overSerial);
    QTemporaryDir dir;
    QByteArray display = zavsim::ZavDevice::defaultFlash();
    display[kDurationOf3] = char(5);
    QByteArray file = display.mid(kChars * kPageSize, 2 * kPageSize);
    file[kGlyphA - kChars * kPageSize] = char(uint8_t(display[kGlyphA]) ^ 0x01);
    file[kDurationOf3 - kChars * kPageSize] = char(9);
    const QString binPath = dir.filePath(QStringLiteral("changed.bin"));
    writeAll(binPath, file);

    Rig rig(!overSerial);
    QVERIFY2(rig.started, qPrintable(rig.fixture.startError));
    std::unique_ptr<SimProcess> sim;
    if (overSerial) {
        const QString flashPath = dir.filePath(QStringLiteral("flash.bin"));
        writeAll(flashPath, display);
        sim = std::make_unique<SimProcess>(QStringList{QStringLiteral("--flash"), flashPath});
        QVERIFY2(sim->start(), qPrintable(sim->error()));
        useSerialPort(rig.form(), sim->ptyPath());
    } else {
        rig.flash() = display;
    }
    TFormConfigZudured &form = rig.form();
    rig.fixture.ui.openAnswers << binPath;
    form.MLoadBINAll->trigger();
    Shown shown;
    rig.fixture.ui.dialogHandlers << readView(shown);

    form.findChild<QAction *>(QStringLiteral("MCompare"))->trigger();

    QCOMPARE(rig.fixture.ui.dialogTitles, QStringList{QStringLiteral("Compare")});
    QVERIFY2(shown.chars.startsWith(QStringLiteral("Ascii tab (page 28): the display's page differs")),
             qPrintable(shown.chars));
    const QString displayBytes = hexBytes(display, kGlyphA - 4);
    const QString imageBytes = hexBytes(file, kGlyphA - 4 - kChars * kPageSize);
    QCOMPARE(shown.glyphs, QStringList{QStringLiteral("A:65:$41 ") + displayBytes + QStringLiteral(" | ") + imageBytes});
    QVERIFY(shown.glyphPictures);
    QCOMPARE(shown.charsBytes, 0);
    QVERIFY2(shown.program.startsWith(QStringLiteral("Strings (page 29): the display's page differs")),
             qPrintable(shown.program));
    QCOMPARE(shown.fields, QStringList{QStringLiteral("Program 3 Duration|5|9")});
    // Comparing changes neither the image nor the display.
    QCOMPARE(imagePage(form, kChars), file.left(kPageSize));
    if (!overSerial)
        QCOMPARE(rig.flash(), display);
    QVERIFY(!form.TransferError);
    QVERIFY(!form.Link.LinkBusy());
    QVERIFY(errorLines(rig.fixture).isEmpty());
}

void TestComparePages::compareOfEqualPages()
{
    Rig rig;
    QVERIFY2(rig.started, qPrintable(rig.fixture.startError));
    TFormConfigZudured &form = rig.form();
    form.MAsciiReadClick();
    form.MStringsReadClick();
    Shown shown;
    rig.fixture.ui.dialogHandlers << readView(shown);

    form.MCompareClick();

    QCOMPARE(shown.chars, QStringLiteral("Ascii tab (page 28): the display's page equals the image."));
    QCOMPARE(shown.program, QStringLiteral("Strings (page 29): the display's page equals the image."));
    QVERIFY(shown.glyphs.isEmpty());
    QVERIFY(shown.fields.isEmpty());
    // One device operation for both pages.
    QCOMPARE(rig.peer.opens, 3);
}

void TestComparePages::writeAsksWhenTheDisplayChanged_data()
{
    QTest::addColumn<QString>("action");            // the page write
    QTest::addColumn<int>("pageNumber");
    QTest::addColumn<bool>("readFirst");            // the image page was read from the display
    QTest::addColumn<int>("displayChange");         // flash byte changed on the display afterwards, -1 none
    QTest::addColumn<int>("mask");                  // the bits changed in it
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("written");
    QTest::newRow("read, display unchanged") << "MAsciiWrite" << kChars << true << -1 << 0 << false << false << true;
    QTest::newRow("read, glyph changed on the display, Yes")
        << "MAsciiWrite" << kChars << true << kGlyphA << 1 << true << true << true;
    QTest::newRow("read, glyph changed on the display, No")
        << "MAsciiWrite" << kChars << true << kGlyphA << 1 << true << false << false;
    QTest::newRow("read, program changed on the display, No")
        << "MStringsWrite" << kProgram << true << kDurationOf3 << 1 << true << false << false;
    QTest::newRow("read, the other page changed on the display")
        << "MStringsWrite" << kProgram << true << kGlyphA << 1 << false << false << true;
    // Someone wrote what the image holds: writing it loses nothing.
    QTest::newRow("read, display changed to the image's page")
        << "MAsciiWrite" << kChars << true << kChars * kPageSize + 200 << 0x40 << false << false << true;
    // Never read: nothing to tell a change by, the image came from elsewhere.
    QTest::newRow("never read, display differs") << "MStringsWrite" << kProgram << false << kDurationOf3 << 1 << false
                                                 << false << true;
}

void TestComparePages::writeAsksWhenTheDisplayChanged()
{
    QFETCH(QString, action);
    QFETCH(int, pageNumber);
    QFETCH(bool, readFirst);
    QFETCH(int, displayChange);
    QFETCH(int, mask);
    QFETCH(bool, asked);
    QFETCH(bool, answer);
    QFETCH(bool, written);
    Rig rig;
    QVERIFY2(rig.started, qPrintable(rig.fixture.startError));
    TFormConfigZudured &form = rig.form();
    if (readFirst) {
        form.MAsciiReadClick();
        form.MStringsReadClick();
    } else {
        for (int p : {kChars, kProgram})
            std::copy_n(rig.flash().constData() + p * kPageSize, kPageSize, form.Image.page(p));
    }
    // The operator's change in the image (a blank's top row), and someone
    // else's on the display.
    form.Image.page(pageNumber)[200] ^= 0x40;
    const QByteArray image = imagePage(form, pageNumber);
    if (displayChange >= 0)
        rig.flash()[displayChange] = char(uint8_t(rig.flash()[displayChange]) ^ mask);
    const QByteArray displayBefore = page(rig.flash(), pageNumber);
    rig.fixture.ui.answers << answer;

    form.findChild<QAction *>(action)->trigger();

    QCOMPARE(rig.fixture.ui.questions.size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(rig.fixture.ui.questions.first().text, overwriteQuestion(pageNumber));
    QCOMPARE(page(rig.flash(), pageNumber), written ? image : displayBefore);
    // The answer and the outcome stay on record.
    const QStringList memo = rig.fixture.memoLines();
    QCOMPARE(memo.filter(QStringLiteral("had changed since it was read: overwritten on request")).size(),
             asked && answer ? 1 : 0);
    QCOMPARE(memo.filter(QStringLiteral("had changed since it was read: not written")).size(), asked && !answer ? 1 : 0);
    QCOMPARE(memo.filter(QStringLiteral("Page %1 written to the display").arg(pageNumber)).size(), written ? 1 : 0);
    QVERIFY(errorLines(rig.fixture).isEmpty());
    QVERIFY(!form.Link.LinkBusy());
    QVERIFY(!rig.peer.isOpen);

    // What was written is what the display holds now: a second write of the
    // same page asks nothing.
    if (written) {
        form.Image.page(pageNumber)[201] ^= 0x40;
        form.findChild<QAction *>(action)->trigger();
        QCOMPARE(rig.fixture.ui.questions.size(), asked ? 1 : 0);
        QCOMPARE(page(rig.flash(), pageNumber), imagePage(form, pageNumber));
    }
}

// A display that stops answering before the check read: nothing is sent.
void TestComparePages::checkReadFailing()
{
    Rig rig;
    QVERIFY2(rig.started, qPrintable(rig.fixture.startError));
    TFormConfigZudured &form = rig.form();
    form.MAsciiReadClick();
    form.Image.page(kChars)[200] ^= 0x40;
    const QByteArray displayBefore = page(rig.flash(), kChars);
    rig.peer.setFaults({true});
    EscapeAtEveryWait escape;

    form.MAsciiWriteClick();

    QCOMPARE(rig.fixture.memoLines().last(), QStringLiteral("Detect device error !!!"));
    QCOMPARE(page(rig.flash(), kChars), displayBefore);
    QVERIFY(rig.fixture.ui.questions.isEmpty());
    QVERIFY(!form.Link.LinkBusy());
}

QTEST_MAIN(TestComparePages)
#include "tst_comparepages.moc"
