// BIN files, the block dialog and "Clear Buffer", run through the real main
// controller with the file dialogs answered by the test.
#include "ControllerFixture.h"
#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "dialogs/BlockDialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {
// Byte i is i * 13 + seed modulo 256, so seed 1 begins 1, 14, 27. The expected bytes can be made
// again from size and seed alone.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + seed) % 256);
    return bytes;
}

// The offset counts bytes, so callers multiply page numbers by kPageSize: page 28 begins at 28 *
// 512 = 14336. The result is a copy and keeps its contents when the image changes later.
QByteArray imageBytes(const TFormConfigZudured &form, int offset, int size)
{
    return QByteArray(reinterpret_cast<const char *>(form.Image.EEBuffer.data()) + offset, size);
}

// Brings a page copy, which is held apart from EEBuffer, into the same form as imageBytes() so
// that QCOMPARE can set one against the other.
QByteArray copyBytes(const PageBuffer &copy)
{
    return QByteArray(reinterpret_cast<const char *>(copy.data()), kPageSize);
}

// Writes EEBuffer only. BufferChanged and the two page copies stay as they were, so a test that
// needs the flag sets it itself. Seed 3 begins 3, 10, 17.
void fillImage(TFormConfigZudured &form, int seed)
{
    for (int i = 0; i < kImageSize; ++i)
        form.Image.EEBuffer[size_t(i)] = uint8_t((i * 7 + seed) % 256);
}

// Types into an edit as the operator does, replacing what it shows.
void typeInto(UpDownEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// EnableBlock=1 puts the block dialog in front of the file dialog. AsciiTab and Program are the
// first pages of the Ascii and Strings commands.
const char *const kEnableBlock = "[Block]\nStart=28\nCount=2\nAsciiTab=28\nProgram=29\nEnableBlock=1\n";
} // namespace

// The tests share no state: each starts its own ControllerFixture. Answers have to be queued in
// f.ui before the action is triggered, because the command asks for them while trigger() runs; the
// checks after it look at what the command left in the image, the files, the memo and the caption.
class TestBinCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The action column must hold the object name of an action, as findChild() gives null for an
    // unknown name. "All" takes both pages, 2 * 512 = 1024 bytes; the other two take one each.
    void savesPagesAsRawBytes_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<int>("pages");
        QTest::newRow("All") << "MSaveBINAll" << 28 << 2;
        QTest::newRow("Ascii tab") << "MAsciiSave" << 28 << 1;
        QTest::newRow("Strings") << "MStringsSave" << 29 << 1;
    }
    // Compares the file with the pages still in the image, then checks the traces of a successful
    // save: memo line, caption, flag, folder and block range.
    void savesPagesAsRawBytes()
    {
        QFETCH(QString, action);
        QFETCH(int, firstPage);
        QFETCH(int, pages);
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        fillImage(form, 3);
        // fillImage() leaves the flag alone; unless it is set here, the check below that the save
        // clears it would prove nothing.
        form.BufferChanged = true;
        // Taken before the save, which moves LastSaveFolder to the chosen folder. The file dialog
        // must have been offered this earlier one.
        const QString startFolder = form.LastSaveFolder;
        QDir(f.home()).mkpath(QStringLiteral("out"));
        const QString path = f.home() + QStringLiteral("/out/x.bin");
        f.ui.saveAnswers << path;

        form.findChild<QAction *>(action)->trigger();

        QVERIFY(f.ui.errors.isEmpty());
        QVERIFY(f.ui.dialogTitles.isEmpty());       // block dialog not enabled
        const QByteArray saved = readAll(path);
        QCOMPARE(saved.size(), pages * kPageSize);
        QCOMPARE(saved, imageBytes(form, firstPage * kPageSize, pages * kPageSize));
        QCOMPARE(f.memoLines().constLast(),
                 QStringLiteral("Save file %1 from %2 len %3 blocks = %4 bytes")
                     .arg(path).arg(firstPage).arg(pages).arg(pages * kPageSize));
        QCOMPARE(form.windowTitle(), QStringLiteral("Zudured 1 - x.bin"));
        QVERIFY(!form.BufferChanged);
        QCOMPARE(form.LastSaveFolder, f.home() + QStringLiteral("/out"));
        QCOMPARE(int(form.BlockStart), firstPage);
        QCOMPARE(int(form.BlockCount), pages);

        QCOMPARE(f.ui.fileRequests.size(), 1);
        const FileDialogRequest &request = f.ui.fileRequests.constFirst();
        QCOMPARE(request.title, QStringLiteral("Save bin file"));
        QCOMPARE(request.filterIndex, 0);
        QVERIFY(request.filters.value(0).startsWith(QStringLiteral("Bin file")));
        QVERIFY(request.filters.value(1).startsWith(QStringLiteral("Val file")));
        QCOMPARE(request.folder, startFolder);
    }

    // Nothing writes to the image after start, so both pages must come out as zeros and not as the
    // 0xFF that MClearBuffer fills in.
    void freshImageSavesZeros()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        const QString path = f.home() + QStringLiteral("/zero.bin");
        f.ui.saveAnswers << path;
        f.form->MSaveBINAll->trigger();
        QCOMPARE(readAll(path), QByteArray(1024, '\0'));
    }

    // The bytes read are the smaller of the file size and the room in the pages: 700 fits into 2 *
    // 512 = 1024, while 2000 and 600 are cut to one page of 512.
    void loadsIntoThePagesOfTheCommand_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("expectedBytes");
        QTest::addColumn<bool>("charsRefreshed");
        QTest::addColumn<bool>("programRefreshed");
        QTest::newRow("700 bytes with All") << "MLoadBINAll" << 700 << 28 << 2 << 700 << true << true;
        QTest::newRow("2000 bytes with Ascii tab") << "MAsciiLoad" << 2000 << 28 << 1 << 512 << true << false;
        QTest::newRow("600 bytes with Strings") << "MStringsLoad" << 600 << 29 << 1 << 512 << false << true;
    }
    // Splits the image into the part before the range, the bytes read and the rest, and compares
    // each with its own source, so that one byte too many or too few shows.
    void loadsIntoThePagesOfTheCommand()
    {
        QFETCH(QString, action);
        QFETCH(int, fileSize);
        QFETCH(int, firstPage);
        QFETCH(int, pages);
        QFETCH(int, expectedBytes);
        QFETCH(bool, charsRefreshed);
        QFETCH(bool, programRefreshed);
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        fillImage(form, 9);
        // A copy of the whole image, which the load cannot change; the two untouched parts are
        // compared with it afterwards.
        const QByteArray before = imageBytes(form, 0, kImageSize);
        form.BufferChanged = true;
        QDir(f.home()).mkpath(QStringLiteral("in"));
        const QString path = f.home() + QStringLiteral("/in/data.bin");
        const QByteArray contents = pattern(fileSize, 1);
        writeAll(path, contents);
        const QString startFolder = form.LastOpenFolder;
        f.ui.openAnswers << path;

        form.findChild<QAction *>(action)->trigger();

        QVERIFY(f.ui.errors.isEmpty());
        // In the 700-byte row the load runs from 14336 up to 15036, and the remaining 16384 -
        // 15036 = 1348 bytes must be the old ones.
        const int start = firstPage * kPageSize;
        QCOMPARE(imageBytes(form, start, expectedBytes), contents.left(expectedBytes));
        // everything else keeps its contents, also the rest of a partly read page
        QCOMPARE(imageBytes(form, 0, start), before.left(start));
        QCOMPARE(imageBytes(form, start + expectedBytes, kImageSize - start - expectedBytes),
                 before.mid(start + expectedBytes));
        QCOMPARE(f.memoLines().constLast(),
                 QStringLiteral("Open file %1 from %2 len %3 blocks = %4 bytes")
                     .arg(path).arg(firstPage).arg(pages).arg(expectedBytes));
        QCOMPARE(form.windowTitle(), QStringLiteral("Zudured 1 - data.bin"));
        QVERIFY(!form.BufferChanged);
        QCOMPARE(form.LastOpenFolder, f.home() + QStringLiteral("/in"));

        // A refresh takes the whole page from the image: after 700 bytes the program page copy
        // holds 188 new bytes and 324 old ones. A copy the command does not cover keeps its zeros
        // from the start.
        QCOMPARE(copyBytes(form.Image.CharsPageCopy),
                 charsRefreshed ? imageBytes(form, 28 * kPageSize, kPageSize) : QByteArray(kPageSize, '\0'));
        QCOMPARE(copyBytes(form.Image.ProgramPageCopy),
                 programRefreshed ? imageBytes(form, 29 * kPageSize, kPageSize) : QByteArray(kPageSize, '\0'));

        const FileDialogRequest &request = f.ui.fileRequests.constFirst();
        QCOMPARE(request.title, QStringLiteral("Open bin file"));
        QCOMPARE(request.filterIndex, 0);
        QCOMPARE(request.folder, startFolder);
    }

    // A file without bytes gives no error, yet does not count as a load: the flag stays set and
    // the caption gets a star. The memo line and LastOpenFolder are still updated.
    void emptyFileMarksTheCaptionOnly()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        form.BufferChanged = true;
        QDir(f.home()).mkpath(QStringLiteral("in"));
        const QString path = f.home() + QStringLiteral("/in/empty.bin");
        writeAll(path, QByteArray());
        // Differs from the zero in the image, so a refresh of the copy would be seen.
        form.Image.ProgramPageCopy.fill(7);
        f.ui.openAnswers << path;

        form.MLoadBINAll->trigger();

        QVERIFY(f.ui.errors.isEmpty());
        QCOMPARE(form.windowTitle(), QStringLiteral("Zudured 1 *"));
        QVERIFY(form.BufferChanged);
        QCOMPARE(f.memoLines().constLast(),
                 QStringLiteral("Open file %1 from 28 len 2 blocks = 0 bytes").arg(path));
        QCOMPARE(form.LastOpenFolder, f.home() + QStringLiteral("/in"));
        QCOMPARE(form.Image.ProgramPageCopy[0], uint8_t(7));      // no refresh
    }

    void cancelledFileDialogChangesNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("load") << "MLoadBINAll";
        QTest::newRow("save") << "MAsciiSave";
    }
    // No answer is queued, so TestUi cancels the file dialog. The caption and the flag get values
    // of their own first, so that a reset to the defaults would show.
    void cancelledFileDialogChangesNothing()
    {
        QFETCH(QString, action);
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        form.setWindowTitle(QStringLiteral("Zudured 1 - before.bin"));
        form.BufferChanged = true;
        const QString memo = f.memoText();

        form.findChild<QAction *>(action)->trigger();

        // Shows that the command got as far as asking; otherwise the checks below would also pass
        // for an action that does nothing.
        QCOMPARE(f.ui.fileRequests.size(), 1);
        QCOMPARE(form.windowTitle(), QStringLiteral("Zudured 1 - before.bin"));
        QVERIFY(form.BufferChanged);
        QCOMPARE(f.memoText(), memo);
        QVERIFY(f.ui.errors.isEmpty());
    }

    // Saves twice over the same name. The first save replaces a backup that was already there, the
    // second replaces the one made by the first, so x.BAK holds the file as it was just before the
    // latest save.
    void saveOverAFileKeepsItAsBackup()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        const QString path = f.home() + QStringLiteral("/x.bin");
        const QString backup = f.home() + QStringLiteral("/x.BAK");
        writeAll(path, "first");
        writeAll(backup, "older backup");

        fillImage(form, 1);
        f.ui.saveAnswers << path;
        form.MAsciiSave->trigger();
        QCOMPARE(readAll(backup), QByteArray("first"));
        const QByteArray second = readAll(path);
        QCOMPARE(second, imageBytes(form, 28 * kPageSize, kPageSize));

        // Another seed and another length make the second file differ from the first, so the
        // backup cannot be mistaken for the new file.
        fillImage(form, 2);
        f.ui.saveAnswers << path;
        form.MSaveBINAll->trigger();
        QCOMPARE(readAll(backup), second);
        QCOMPARE(readAll(path), imageBytes(form, 28 * kPageSize, 2 * kPageSize));
        QVERIFY(f.ui.errors.isEmpty());
    }

    // The backup has to be cleared away before x.bin is touched. When that fails, the save ends
    // with x.bin intact and with memo, caption, flag and folder as they were.
    void backupThatCannotBeDeletedEndsTheSave()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        const QString path = f.home() + QStringLiteral("/x.bin");
        writeAll(path, "keep me");
        // A folder with something in it cannot be deleted as a file, even when the tests run as
        // root, which a missing write permission would not ensure.
        QVERIFY(QDir(f.home()).mkpath(QStringLiteral("x.BAK/full")));
        form.setWindowTitle(QStringLiteral("Zudured 1 - before.bin"));
        form.BufferChanged = true;
        const QString folder = form.LastSaveFolder;
        const QString memo = f.memoText();
        f.ui.saveAnswers << path;

        form.MSaveBINAll->trigger();

        QCOMPARE(f.ui.errors, QStringList{QStringLiteral("Unable to delete backup file.")});
        QCOMPARE(readAll(path), QByteArray("keep me"));
        QVERIFY(QFileInfo(f.home() + QStringLiteral("/x.BAK/full")).isDir());
        QCOMPARE(f.memoText(), memo);
        QCOMPARE(form.windowTitle(), QStringLiteral("Zudured 1 - before.bin"));
        QVERIFY(form.BufferChanged);
        QCOMPARE(form.LastSaveFolder, folder);
    }

    // By the time the write fails, the old contents are already in x.BAK. They stay there, and no
    // partly written x.bin is left under the chosen name.
    void failedWriteKeepsTheOldFileAsBackup()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        const QString path = f.home() + QStringLiteral("/x.bin");
        writeAll(path, "good image");
        form.setWindowTitle(QStringLiteral("Zudured 1 - before.bin"));
        form.BufferChanged = true;
        const QString memo = f.memoText();
        f.ui.saveAnswers << path;
        {
            // The block ends the life of the limit right after the save, before the files are
            // looked at. Two pages need 1024 bytes, well over 100.
            FileSizeLimit limit(100);
            form.MSaveBINAll->trigger();
        }
        QCOMPARE(f.ui.errors.size(), 1);
        QVERIFY2(f.ui.errors.constFirst().contains(path), qPrintable(f.ui.errors.constFirst()));
        QCOMPARE(readAll(f.home() + QStringLiteral("/x.BAK")), QByteArray("good image"));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(f.memoText(), memo);
        QCOMPARE(form.windowTitle(), QStringLiteral("Zudured 1 - before.bin"));
        QVERIFY(form.BufferChanged);
    }

    // Follows the flag through one session, and the steps build on each other: the file written by
    // the save is the one loaded afterwards. A load clears the flag just as a save does.
    void bufferChangedFollowsLoadAndSave()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        QVERIFY(!form.BufferChanged);
        const QString path = f.home() + QStringLiteral("/b.bin");

        f.ui.dialogHandlers << [](QDialog &) { return int(QMessageBox::Yes); };   // closed with changes
        form.MStrings->trigger();
        QVERIFY(form.BufferChanged);
        f.ui.saveAnswers << path;
        form.MAsciiSave->trigger();
        QVERIFY(!form.BufferChanged);               // one page saved clears it

        form.BufferChanged = true;
        f.ui.openAnswers << path;
        // The display program page's changes are in no file: asked first.
        f.ui.answers << true;
        form.MStringsLoad->trigger();
        QCOMPARE(f.ui.lossQuestions.size(), 1);
        QVERIFY(!form.BufferChanged);

        form.BufferChanged = true;
        // The flag is set by hand first, so this shows that clearing the buffer does not reset it,
        // not that clearing sets it.
        form.MClearBuffer->trigger();
        QVERIFY(form.BufferChanged);
    }

    // Closing asks one question; Yes leads to the save dialog and writes both pages. The settings
    // then name the new folder, so they have to be written after the save.
    void closingWithUnsavedImageSavesAll()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        fillImage(*f.form, 5);
        // Taken before the close, so that the check does not depend on the image afterwards.
        const QByteArray expected = imageBytes(*f.form, 28 * kPageSize, 2 * kPageSize);
        f.form->BufferChanged = true;
        const QString path = f.home() + QStringLiteral("/atclose.bin");
        f.ui.answers << true;
        f.ui.saveAnswers << path;
        f.close();
        QCOMPARE(f.ui.questions.size(), 1);
        QCOMPARE(readAll(path), expected);
        QVERIFY(f.readSettings().contains(QStringLiteral("LastSaveFolder=") + f.home()));
    }

    // A save that fails at close keeps the window open, so that the image
    // can be saved elsewhere.
    void closingWhenTheSaveFails()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        QVERIFY(form.isVisible());
        fillImage(form, 5);
        form.BufferChanged = true;
        const QString settings = f.readSettings();

        // A close with unsaved changes takes two answers: Yes to the question, then a path for the
        // file dialog.
        f.ui.answers << true;
        f.ui.saveAnswers << f.home() + QStringLiteral("/full.bin");
        {
            FileSizeLimit limit(100);
            f.close();
        }
        QCOMPARE(f.ui.errors.size(), 1);
        QVERIFY(form.isVisible());
        QVERIFY(form.BufferChanged);
        QVERIFY(!f.memoText().contains(QLatin1String("End session: ")));
        QCOMPARE(f.readSettings(), settings);      // nothing of the close ran

        // The first close used up its two answers, so the second needs a new pair. With the limit
        // gone the same image can be written.
        f.ui.answers << true;
        f.ui.saveAnswers << f.home() + QStringLiteral("/elsewhere.bin");
        f.close();
        QVERIFY(!form.isVisible());
        QCOMPARE(readAll(f.home() + QStringLiteral("/elsewhere.bin")), imageBytes(form, 28 * kPageSize, 2 * kPageSize));
        QVERIFY(f.memoLines().last().startsWith(QLatin1String("End session: ")));
    }

    // "Yes" to the save question, then the dialog cancelled: the exit is
    // cancelled, nothing of the close runs, and the next close asks again.
    void cancelledSaveAtCloseKeepsTheWindow_data()
    {
        QTest::addColumn<bool>("blockDialog");
        QTest::newRow("file dialog cancelled") << false;
        QTest::newRow("block dialog cancelled") << true;
    }
    void cancelledSaveAtCloseKeepsTheWindow()
    {
        QFETCH(bool, blockDialog);
        ControllerFixture f(blockDialog ? QString::fromLatin1(kEnableBlock) : QString());
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        fillImage(form, 3);
        form.BufferChanged = true;
        const QString settings = f.readSettings();
        f.ui.answers << true;       // Yes; the dialog is not answered: cancelled
        f.close();
        QCOMPARE(f.ui.questions.size(), 1);
        // The sum is 1 in both rows: either the file dialog alone, or the block dialog alone,
        // because a cancelled block dialog must not lead on to a file dialog.
        QCOMPARE(f.ui.dialogTitles.size() + f.ui.fileRequests.size(), 1);
        QVERIFY(f.ui.errors.isEmpty());
        QVERIFY(form.isVisible());
        QVERIFY(form.BufferChanged);
        QVERIFY(!f.memoText().contains(QLatin1String("End session: ")));
        QCOMPARE(f.readSettings(), settings);
        // The image is still held by the open window, so a cancelled save must leave no recovery
        // file in the working folder.
        QVERIFY(QDir(form.WorkingDir).entryList({QStringLiteral("recovered-*.bin")}, QDir::Files).isEmpty());

        f.ui.answers << false;      // No: the operator lets the changes go
        f.close();
        // The cancelled close left BufferChanged set, which is why the second close asks again.
        QCOMPARE(f.ui.questions.size(), 2);
        QVERIFY(!form.isVisible());
        QVERIFY(f.memoLines().last().startsWith(QLatin1String("End session: ")));
    }

    // A name typed without extension gets the filter's, so that the load
    // dialog lists the file later.
    void savedNameGetsTheFilterExtension()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        f.ui.saveAnswers << f.home() + QStringLiteral("/test1");
        f.form->MAsciiSave->trigger();
        const QString path = f.home() + QStringLiteral("/test1.bin");
        QCOMPARE(readAll(path).size(), kPageSize);
        QVERIFY(!QFile::exists(f.home() + QStringLiteral("/test1")));
        // Caption and memo must name the file really written, with its extension, not the name as
        // typed.
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Zudured 1 - test1.bin"));
        QVERIFY(f.memoLines().constLast().startsWith(QStringLiteral("Save file ") + path));
    }

    // A backup gets the name of the file with .BAK as its extension, so for x.BAK both names would
    // be the same. The name is refused even though no such file exists yet, and nothing is
    // written.
    void backupNameRefusedForANewFile()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        f.form->BufferChanged = true;
        f.ui.saveAnswers << f.home() + QStringLiteral("/x.BAK");
        f.form->MSaveBINAll->trigger();
        QCOMPARE(f.ui.errors,
                 QStringList{QStringLiteral("A file ending in .BAK would be replaced by its own backup; choose another name.")});
        QVERIFY(!QFile::exists(f.home() + QStringLiteral("/x.BAK")));
        QVERIFY(f.form->BufferChanged);
    }

    // Covers all 32 pages, 32 * 512 = 16384 bytes, and not just the two pages of the load and save
    // commands. Both page copies are filled too, so they agree with the image, and the caption
    // loses its file name.
    void clearBufferFillsEverything()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        fillImage(form, 4);
        form.setWindowTitle(QStringLiteral("Zudured 1 - before.bin"));

        form.MClearBuffer->trigger();

        QCOMPARE(imageBytes(form, 0, kImageSize), QByteArray(kImageSize, char(0xFF)));
        QCOMPARE(copyBytes(form.Image.CharsPageCopy), QByteArray(kPageSize, char(0xFF)));
        QCOMPARE(copyBytes(form.Image.ProgramPageCopy), QByteArray(kPageSize, char(0xFF)));
        QCOMPARE(form.windowTitle(), QStringLiteral("Zudured 1"));
        QCOMPARE(f.memoLines().constLast(), QStringLiteral("Clear buffer from 0 to 31"));
        QVERIFY(f.ui.fileRequests.isEmpty() && f.ui.questions.isEmpty() && f.ui.dialogTitles.isEmpty());
    }

    // The dialog moves the load from page 28 to page 5 for this one command. The page of the
    // character set itself does not move with it.
    void blockDialogChoosesTheRange()
    {
        ControllerFixture f(QString::fromLatin1(kEnableBlock));
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        fillImage(form, 6);
        const QByteArray page28 = imageBytes(form, 28 * kPageSize, kPageSize);
        const QString path = f.home() + QStringLiteral("/p.bin");
        writeAll(path, pattern(kPageSize, 77));
        QPoint dialogAt;
        // Runs inside trigger(), in place of the dialog's own event loop. The cast is unchecked,
        // so it relies on the block dialog being the first dialog this command opens.
        f.ui.dialogHandlers << [&](QDialog &d) {
            auto &block = static_cast<TFBlock &>(d);
            dialogAt = block.pos();
            // A failing QCOMPARE leaves its function with a plain return, which a lambda returning
            // int does not allow. The inner lambda returns nothing and takes that return; the
            // handler then goes on and closes the dialog.
            [&] {
                QCOMPARE(block.Start(), 28);
                QCOMPARE(block.Count(), 1);
                QCOMPARE(block.LETStart->value(), 28);
                QVERIFY(!block.LETStart->isEnabled());
            }();
            typeInto(block.LEStart, QStringLiteral("5"));
            block.Button1->click();
            // Stands in for the return value of exec(): the command goes on to the file dialog
            // only when Button1 has accepted the range.
            return block.result();
        };
        f.ui.openAnswers << path;

        form.MAsciiLoad->trigger();

        QCOMPARE(f.ui.dialogTitles, QStringList{QStringLiteral("BlockSetup")});
        QCOMPARE(dialogAt, form.boxPosition());
        QCOMPARE(imageBytes(form, 5 * kPageSize, kPageSize), pattern(kPageSize, 77));
        QCOMPARE(int(form.BlockStart), 5);
        QCOMPARE(int(form.BlockCount), 1);
        // the editor copy still comes from the character set page
        QCOMPARE(copyBytes(form.Image.CharsPageCopy), page28);
        QCOMPARE(f.memoLines().constLast(),
                 QStringLiteral("Open file %1 from 5 len 1 blocks = 512 bytes").arg(path));
    }

    // Stepping Start also moves the maximum of Count to 32 - Start, so that the range ends inside
    // the image: Start 31 leaves 1 page, Start 27 leaves 5.
    void startArrowsLowerTheCount()
    {
        ControllerFixture f(QString::fromLatin1(kEnableBlock));
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        fillImage(form, 8);
        const QString path = f.home() + QStringLiteral("/last.bin");
        f.ui.dialogHandlers << [](QDialog &d) {
            auto &block = static_cast<TFBlock &>(d);
            for (int i = 0; i < 5; ++i)                 // 28 up to 31, then no further
                block.LEStart->stepUp();
            [&] {
                QCOMPARE(block.Start(), 31);
                // "All" opens with Count 2, which no longer fits at Start 31, so the value is
                // pulled down together with its maximum.
                QCOMPARE(block.LECount->maximum(), 1);
                QCOMPARE(block.Count(), 1);
                QCOMPARE(block.LETStart->value(), 31);
            }();
            block.Button1->click();
            return block.result();
        };
        f.ui.saveAnswers << path;
        form.MSaveBINAll->trigger();
        QCOMPARE(readAll(path), imageBytes(form, 31 * kPageSize, kPageSize));

        // The lowered maximum stays for the next command until the arrows raise it.
        int nextCount = 0;
        f.ui.dialogHandlers << [&](QDialog &d) {
            auto &block = static_cast<TFBlock &>(d);
            // Read before an arrow is pressed, so it shows what the second command opened with: 1,
            // where "All" would otherwise give 2.
            nextCount = block.Count();
            // The command has put Start back to 28, so one step down gives 27 and a maximum of 32
            // - 27 = 5. Two steps then take Count from 1 to 3.
            block.LEStart->stepDown();
            block.LECount->stepUp();
            block.LECount->stepUp();
            [&] {
                QCOMPARE(block.Start(), 27);
                QCOMPARE(block.LECount->maximum(), 5);
                QCOMPARE(block.Count(), 3);
            }();
            return int(QDialog::Rejected);
        };
        form.MSaveBINAll->trigger();
        QCOMPARE(nextCount, 1);
        QCOMPARE(f.ui.fileRequests.size(), 1);          // cancelled: no file dialog
        // Still the page of the save before: a rejected dialog must not store its range.
        QCOMPARE(int(form.BlockStart), 31);
    }

    // Count may be 32 - Start at most, and each row is just past a limit or far beyond it: from
    // page 5 there are 27 pages left, so 28 is one too many.
    void blockDialogRefusesRangesOutsideTheImage_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("message");
        QTest::newRow("start 32") << "32" << "1" << "Start must be a page from 0 to 31.";
        QTest::newRow("start 4095") << "4095" << "1" << "Start must be a page from 0 to 31.";
        QTest::newRow("count past the end") << "5" << "28" << "With Start 5, Count must be from 1 to 27.";
        QTest::newRow("last page, two pages") << "31" << "2" << "With Start 31, Count must be from 1 to 1.";
    }
    // Typing gets past the limits that the arrows keep, so Button1 has to check the range itself.
    // On a bad one it shows a message and leaves the dialog open.
    void blockDialogRefusesRangesOutsideTheImage()
    {
        QFETCH(QString, start);
        QFETCH(QString, count);
        QFETCH(QString, message);
        ControllerFixture f(QString::fromLatin1(kEnableBlock));
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        const QByteArray before = imageBytes(form, 0, kImageSize);
        // Starts as true so that the test fails if the handler does not run at all.
        bool closedByOk = true;
        f.ui.dialogHandlers << [&](QDialog &d) {
            auto &block = static_cast<TFBlock &>(d);
            typeInto(block.LEStart, start);
            typeInto(block.LECount, count);
            block.Button1->click();
            // Noted before Button2 is clicked, because that click gives the dialog its final
            // result and would hide what Button1 did.
            closedByOk = block.result() == QDialog::Accepted;
            block.Button2->click();                     // the operator gives up
            return block.result();
        };
        f.ui.openAnswers << f.home() + QStringLiteral("/never.bin");

        form.MLoadBINAll->trigger();

        QVERIFY(!closedByOk);
        QCOMPARE(f.ui.messages.size(), 1);
        QCOMPARE(f.ui.messages.constFirst().text, message);
        QVERIFY(f.ui.fileRequests.isEmpty());
        QCOMPARE(imageBytes(form, 0, kImageSize), before);
        // The refused numbers must not get into the block range; the command's own 28 and 2
        // remain.
        QCOMPARE(int(form.BlockStart), 28);
        QCOMPARE(int(form.BlockCount), 2);
    }

    // With the block dialog off, the range comes from the settings alone and still has to be
    // checked before a file is asked for. Two pages from 31 would end at 33, past the 32 pages;
    // one page ends at 32 and fits.
    void rangeOutsideTheImageNeverReachesAFile()
    {
        // "All" from the last page would take a page past the image.
        ControllerFixture f(QStringLiteral("[Block]\nStart=0\nCount=1\nAsciiTab=31\nProgram=29\nEnableBlock=0\n"));
        QVERIFY(f.start());
        f.form->MLoadBINAll->trigger();
        QCOMPARE(f.ui.errors, QStringList{QStringLiteral("With Start 31, Count must be from 1 to 1.")});
        QVERIFY(f.ui.fileRequests.isEmpty());
        f.form->MAsciiSave->trigger();                  // one page from there is fine
        // No path is queued, so the save is cancelled here; reaching the file dialog is enough to
        // show that the range was accepted.
        QCOMPARE(f.ui.fileRequests.size(), 1);
    }
};

// Gives the tests a QApplication, which the widgets need. The moc output is included below because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestBinCommands)
#include "tst_bincommands.moc"
