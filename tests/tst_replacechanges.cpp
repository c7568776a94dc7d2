// Commands that replace pages of the image (BIN loads, with and without the
// block dialog, page reads, Read All, Clear Buffer), run through the real
// main controller against zav-sim: one question before changes would be
// lost, none when nothing changed is replaced, and editor copies that
// follow the image, so that an untouched editor never writes an old page.
#include "ControllerFixture.h"
#include "DeviceTestSupport.h"
#include "SimProcess.h"
#include "TestFiles.h"
#include "TestPages.h"
#include "editors/FormChars.h"
#include "editors/FormStrings.h"
#include "editors/LinkedUpDown.h"
#include "image/ProgramPageLayout.h"
#include "dialogs/BlockDialog.h"

#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using testpages::bytes;

namespace {
constexpr int kCharsPage = 28;
constexpr int kProgramPage = 29;
constexpr int kGlyphA = 33;

// The display's flash: the structured pages at 28 and 29, other pages
// numbered so that a page in the wrong place shows.
QByteArray displayFlash()
{
    QByteArray flash(kImageSize, '\0');
    for (int i = 0; i < kImageSize; ++i)
        flash[i] = char(i / kPageSize + 1);
    flash.replace(kCharsPage * kPageSize, kPageSize, bytes(testpages::charsetPage()));
    flash.replace(kProgramPage * kPageSize, kPageSize, bytes(testpages::programPage()));
    return flash;
}

// The tool on a simulated display holding displayFlash(), with the block
// dialog on or off.
struct Tool {
    explicit Tool(bool blockDialog = false)
        : sim({QStringLiteral("--flash"), flashFile(), QStringLiteral("--verbose")})
        , fixture(blockDialog ? QStringLiteral("[Block]\nStart=28\nCount=2\nAsciiTab=28\nProgram=29\nEnableBlock=1\n")
                              : QString())
    {
    }
    QString flashFile()
    {
        const QString path = dir.filePath(QStringLiteral("flash.bin"));
        writeAll(path, displayFlash());
        return path;
    }
    bool start() { return sim.start() && startOnSerialPort(fixture, sim.ptyPath()); }
    TFormConfigZudured &form() { return *fixture.form; }
    QByteArray page(int page) { return bytes(form().Image.page(page)); }
    // A file holding `size` bytes of the display's flash from page `from` on.
    QString file(int from, int size)
    {
        const QString path = dir.filePath(QStringLiteral("pages-%1-%2.bin").arg(from).arg(size));
        writeAll(path, displayFlash().mid(from * kPageSize, size));
        return path;
    }

    QTemporaryDir dir;
    SimProcess sim;
    ControllerFixture fixture;
};

// Answers the block dialog with a page range.
void answerBlockDialog(TestUi &ui, int start, int count)
{
    ui.dialogHandlers << [start, count](QDialog &dialog) {
        auto &block = static_cast<TFBlock &>(dialog);
        block.LEStart->setValue(start);
        block.LECount->setValue(count);
        block.Button1->click();
        return block.result();
    };
}

// Turns the top left dot of "A" on through the character set editor,
// which applies the page when it closes.
void editGlyph(Tool &tool)
{
    tool.fixture.ui.dialogHandlers << [](QDialog &dialog) {
        auto &chars = static_cast<TFormChars &>(dialog);
        chars.show();
        chars.ImageCharDblClick(kGlyphA);
        chars.ImageEditMouseDown(Qt::LeftButton, QPoint(15, 15));
        chars.close();
        return chars.result();
    };
    tool.form().MChar->trigger();
}

// Opens the display program editor, notes what it shows and closes it
// with "Close" without touching anything.
struct UntouchedShowing {
    QString varto;
    QString duration;
    int result = -1;
};
UntouchedShowing closeProgramEditorUntouched(Tool &tool)
{
    UntouchedShowing seen;
    tool.fixture.ui.dialogHandlers << [&seen](QDialog &dialog) {
        auto &form = static_cast<TFormStrings &>(dialog);
        form.show();
        seen.varto = form.TextBoxes[0]->text();
        seen.duration = form.LEditTrajanje->text();
        QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
        return seen.result = form.result();
    };
    tool.form().MStrings->trigger();
    return seen;
}

// Runs a command by its menu entry's object name; a "block" command
// answers the block dialog with the range and a load its file dialog.
void runCommand(Tool &tool, const QString &action, int blockStart, int blockCount, const QString &file)
{
    if (blockCount > 0)
        answerBlockDialog(tool.fixture.ui, blockStart, blockCount);
    if (!file.isEmpty())
        tool.fixture.ui.openAnswers << file;
    tool.form().findChild<QAction *>(action)->trigger();
}
} // namespace

class TestReplaceChanges : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The display program page changes while the editor is closed; the
    // editor, opened and closed untouched, shows the new page and leaves it.
    void untouchedEditorKeepsTheNewPage_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("blockStart");      // block dialog: -1 off
        QTest::addColumn<int>("blockCount");
        QTest::addColumn<int>("fileFrom");        // the file's first page; -1 no file
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("Ascii tab load into page 29") << "MAsciiLoad" << 29 << 1 << 29 << kPageSize << false;
        QTest::newRow("Ascii tab load of the whole image") << "MAsciiLoad" << 0 << 32 << 0 << kImageSize << false;
        QTest::newRow("All load from page 29") << "MLoadBINAll" << 29 << 2 << 29 << 2 * kPageSize << false;
        QTest::newRow("Strings load") << "MStringsLoad" << -1 << 0 << 29 << kPageSize << false;
        QTest::newRow("Strings read") << "MStringsRead" << -1 << 0 << -1 << 0 << false;
        QTest::newRow("Read All") << "MReadAll" << -1 << 0 << -1 << 0 << false;
        QTest::newRow("Clear Buffer") << "MClearBuffer" << -1 << 0 << -1 << 0 << true;
    }
    void untouchedEditorKeepsTheNewPage()
    {
        QFETCH(QString, action);
        QFETCH(int, blockStart);
        QFETCH(int, blockCount);
        QFETCH(int, fileFrom);
        QFETCH(int, fileSize);
        QFETCH(bool, cleared);
        Tool tool(blockStart >= 0);
        QVERIFY2(tool.start(), qPrintable(tool.sim.error()));
        // The editor has been open before, on the page of that time.
        QCOMPARE(closeProgramEditorUntouched(tool).result, int(QMessageBox::No));

        runCommand(tool, action, blockStart, blockCount, fileFrom >= 0 ? tool.file(fileFrom, fileSize) : QString());
        const QByteArray expected = cleared ? QByteArray(kPageSize, char(0xFF)) : bytes(testpages::programPage());
        QCOMPARE(tool.page(kProgramPage), expected);
        const bool changed = tool.form().BufferChanged;

        const UntouchedShowing seen = closeProgramEditorUntouched(tool);
        QCOMPARE(seen.result, int(QMessageBox::No));
        if (!cleared) {
            QCOMPARE(seen.varto, QStringLiteral("VARTO   "));
            QCOMPARE(seen.duration, QStringLiteral("4"));
        }
        QCOMPARE(tool.page(kProgramPage), expected);
        QCOMPARE(bytes(tool.form().Image.ProgramPageCopy), expected);
        QCOMPARE(tool.form().BufferChanged, changed);
        QVERIFY(tool.fixture.ui.lossQuestions.isEmpty());
        QVERIFY2(tool.fixture.ui.errors.isEmpty(), qPrintable(tool.fixture.ui.errors.join(QLatin1Char('\n'))));
    }

    // A glyph edited and applied, not saved: a command that would replace
    // the character set page asks once, naming it; one that replaces other
    // pages asks nothing. Cancel keeps the edit where it was.
    void replacingAnEditAsksFirst_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("fileSize");        // a load's file, from page 28 on; 0 no file
        QTest::addColumn<bool>("savedFirst");     // the character set page saved after the edit
        QTest::addColumn<QString>("question");    // empty: none asked
        QTest::addColumn<bool>("answer");
        const QString unsaved = QStringLiteral("The image has unsaved changes (character set page). ");
        QTest::newRow("Ascii tab load, Yes")
            << "MAsciiLoad" << kPageSize << false << unsaved + "Replace them with the file's page?" << true;
        QTest::newRow("All load, Cancel")
            << "MLoadBINAll" << 2 * kPageSize << false << unsaved + "Replace them with the file's pages?" << false;
        QTest::newRow("All load of one page's file, Yes")
            << "MLoadBINAll" << 300 << false << unsaved + "Replace them with the file's page?" << true;
        QTest::newRow("Strings load replaces nothing changed") << "MStringsLoad" << 2 * kPageSize << false
                                                                << QString() << true;
        QTest::newRow("Ascii tab read, Cancel")
            << "MAsciiRead" << 0 << false << unsaved + "Replace them with the display's page?" << false;
        QTest::newRow("Read All, Yes") << "MReadAll" << 0 << false << unsaved + "Replace them with the display's pages?"
                                       << true;
        QTest::newRow("Read All, Cancel") << "MReadAll" << 0 << false
                                          << unsaved + "Replace them with the display's pages?" << false;
        QTest::newRow("Strings read replaces nothing changed") << "MStringsRead" << 0 << false << QString() << true;
        QTest::newRow("Ascii tab load after the save") << "MAsciiLoad" << kPageSize << true << QString() << true;
        QTest::newRow("Read All after the save") << "MReadAll" << 0 << true << QString() << true;
    }
    void replacingAnEditAsksFirst()
    {
        QFETCH(QString, action);
        QFETCH(int, fileSize);
        QFETCH(bool, savedFirst);
        QFETCH(QString, question);
        QFETCH(bool, answer);
        Tool tool;
        QVERIFY2(tool.start(), qPrintable(tool.sim.error()));
        TFormConfigZudured &form = tool.form();
        editGlyph(tool);
        const QByteArray edited = tool.page(kCharsPage);
        QCOMPARE(int(edited[5 * kGlyphA + 4]), 0x40);
        QVERIFY(form.BufferChanged);
        if (savedFirst) {
            tool.fixture.ui.saveAnswers << tool.dir.filePath(QStringLiteral("saved.bin"));
            form.MAsciiSave->trigger();
        }
        const int requestsBefore = simRequests(tool.sim).size();
        const int memoBefore = tool.fixture.memoLines().size();
        tool.fixture.ui.answers << answer;

        runCommand(tool, action, 0, 0, fileSize > 0 ? tool.file(kCharsPage, fileSize) : QString());

        QCOMPARE(tool.fixture.ui.lossQuestions, question.isEmpty() ? QStringList() : QStringList{question});
        QCOMPARE(tool.fixture.ui.questions.size(), tool.fixture.ui.lossQuestions.size());
        if (!question.isEmpty())
            QCOMPARE(tool.fixture.ui.questions.constFirst().at, form.boxPosition());
        const bool charsReplaced = answer && action != QLatin1String("MStringsLoad")
                                   && action != QLatin1String("MStringsRead");
        if (charsReplaced) {
            const int replacedBytes = fileSize > 0 ? std::min(fileSize, kPageSize) : kPageSize;
            QCOMPARE(tool.page(kCharsPage).left(replacedBytes), bytes(testpages::charsetPage()).left(replacedBytes));
            QCOMPARE(bytes(form.Image.CharsPageCopy), tool.page(kCharsPage));
        } else {
            QCOMPARE(tool.page(kCharsPage), edited);
            QCOMPARE(bytes(form.Image.CharsPageCopy).left(kPageSize - 1), edited.left(kPageSize - 1));
        }
        if (!answer) {
            // Nothing ran: no file read, no request, no progress dialog.
            QCOMPARE(tool.fixture.memoLines().size(), memoBefore);
            QCOMPARE(simRequests(tool.sim).size(), requestsBefore);
            QVERIFY(tool.fixture.ui.progressTitles.isEmpty());
            QVERIFY(form.BufferChanged);
        }
    }

    // With the edit in the character set page and the program page's text
    // not yet applied by its editor, one question names both.
    void oneQuestionNamesEverythingLost_data()
    {
        QTest::addColumn<bool>("glyphEdited");
        QTest::addColumn<QString>("question");
        QTest::newRow("editor only") << false
                                     << "The display program editor has changes not applied. "
                                        "Replace them with the file's pages?";
        QTest::newRow("image and editor") << true
                                          << "The image has unsaved changes (character set page) and the "
                                             "display program editor has changes not applied. "
                                             "Replace them with the file's pages?";
    }
    void oneQuestionNamesEverythingLost()
    {
        QFETCH(bool, glyphEdited);
        QFETCH(QString, question);
        Tool tool;
        QVERIFY2(tool.start(), qPrintable(tool.sim.error()));
        TFormConfigZudured &form = tool.form();
        if (glyphEdited)
            editGlyph(tool);
        closeProgramEditorUntouched(tool);
        // A text in the copy that the image does not hold.
        programpage::StoreFixedText(form.Image.ProgramPageCopy, programpage::kTextSlots[0], "UNSAVED",
                                    programpage::kFixedWidth);
        const PageBuffer pending = form.Image.ProgramPageCopy;

        tool.fixture.ui.answers << false;
        runCommand(tool, QStringLiteral("MLoadBINAll"), 0, 0, tool.file(kCharsPage, 2 * kPageSize));
        QCOMPARE(tool.fixture.ui.lossQuestions, QStringList{question});
        QCOMPARE(bytes(form.Image.ProgramPageCopy), bytes(pending));

        tool.fixture.ui.answers << true;
        runCommand(tool, QStringLiteral("MLoadBINAll"), 0, 0, tool.file(kCharsPage, 2 * kPageSize));
        QCOMPARE(tool.fixture.ui.lossQuestions.size(), 2);
        QCOMPARE(bytes(form.Image.ProgramPageCopy), bytes(testpages::programPage()));
        QVERIFY(!form.BufferChanged);
    }

    // Saving one page clears BufferChanged while the other still holds an
    // edit: Clear Buffer asks all the same.
    void clearBufferAsksWhileAnEditIsUnsaved()
    {
        Tool tool;
        QVERIFY2(tool.start(), qPrintable(tool.sim.error()));
        TFormConfigZudured &form = tool.form();
        editGlyph(tool);
        const QByteArray edited = tool.page(kCharsPage);
        tool.fixture.ui.saveAnswers << tool.dir.filePath(QStringLiteral("strings.bin"));
        form.MStringsSave->trigger();
        QVERIFY(!form.BufferChanged);

        form.MClearBuffer->trigger();

        QCOMPARE(tool.fixture.ui.questions.size(), 1);
        QCOMPARE(tool.fixture.ui.questions.constFirst().text, QStringLiteral("Buffer changed. Clear it without saving ?"));
        QCOMPARE(tool.page(kCharsPage), edited);
    }
};

QTEST_MAIN(TestReplaceChanges)
#include "tst_replacechanges.moc"
