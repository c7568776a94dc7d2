/*
 * Loads and saves ranges of image pages as BIN files and clears the whole image. The BIN commands
 * share one path: selectBlock settles BlockStart and BlockCount, LoadImageFile or SaveImageFile
 * asks for the file and moves the bytes, and the calling command then sets the title and clears
 * the change marks. A byte count of 0 ends a command before those marks are touched. BlockStart
 * and BlockCount belong to the current command only after selectBlock has returned true.
 */
#include "window/FormConfigZudured.h"

#include "common/ScreenFit.h"
#include "common/AppInfo.h"
#include "settings/ZavError.h"
#include "dialogs/BlockDialog.h"
#include "dialogs/FileDialogs.h"
#include "image/ImageFiles.h"
#include "common/UiServices.h"

#include <QAction>
#include <QFileInfo>

#include <algorithm>

void TFormConfigZudured::connectFileCommands()
{

    onTriggered(MLoadBINAll, &TFormConfigZudured::MLoadBinClick);
    onTriggered(MAsciiLoad, &TFormConfigZudured::MAsciiLoadClick);
    onTriggered(MStringsLoad, &TFormConfigZudured::MStringsLoadClick);
    onTriggered(MSaveBINAll, &TFormConfigZudured::MSaveBINAllClick);
    onTriggered(MAsciiSave, &TFormConfigZudured::MAsciiSaveClick);
    onTriggered(MStringsSave, &TFormConfigZudured::MStringsSaveClick);
    onTriggered(MClearBuffer, &TFormConfigZudured::MClearBufferClick);
    onTriggered(MLoadParams, &TFormConfigZudured::MLoadParamsClick);
    onTriggered(MSaveParams, &TFormConfigZudured::MSaveParamsClick);
}

// The first steps of every BIN command: the page range, from the block
// dialog when it is enabled. False when the operator cancelled it.
bool TFormConfigZudured::selectBlock(int firstPage, int pageCount)
{
    // Created at its first use, then kept.
    if (!FBlock) {
        FBlock = new TFBlock(ui(), this);
        screenfit::keepOnScreen(*FBlock);
    }
    FBlock->move(boxPosition());
    // Needed even when EnableBlock is off: no dialog is shown then, but the range is still read
    // back from it below.
    FBlock->Preset(firstPage, pageCount);
    if (EnableBlock && ui().execDialog(*FBlock) != QDialog::Accepted)
        return false;
    // "All" from the last page would reach past the image; so would a
    // dialog closed without its own check.
    const QString error = TFBlock::RangeError(FBlock->Start(), FBlock->Count());
    // The members are assigned only after this check, so a refused range leaves the former
    // BlockStart and BlockCount in place.
    if (!error.isEmpty())
        throw ZavError(error);
    BlockStart = uint16_t(FBlock->Start());
    BlockCount = uint16_t(FBlock->Count());
    return true;
}

namespace {
// The pages `bytes` fill from page `start` on.
QList<int> filledPages(int start, int64_t bytes)
{
    QList<int> pages;
    // A partly filled last page counts as well: one page plus one byte from page 3 gives pages 3
    // and 4. Zero bytes give an empty list.
    for (int64_t at = 0; at < bytes; at += kPageSize)
        pages << start + int(at / kPageSize);
    return pages;
}
} // namespace

// Returns the number of bytes read into the image, or 0 when the operator cancels the file dialog
// or declines the replacement. Both happen before the image is written.
int TFormConfigZudured::LoadImageFile(int start, int count, bool chars, bool program)
{
    if (!AskOpenFile(ui(), QStringLiteral("Open bin file"), kBinFilter, LastOpenFolder, OpenFileName))
        return 0;
    // Only the pages the file reaches are replaced.
    const int64_t size = std::min<int64_t>(QFileInfo(OpenFileName).size(), int64_t(count) * kPageSize);
    // The size is capped by the range, so a file of three pages loaded with a count of 2 reaches
    // two pages.
    const QList<int> reached = filledPages(start, size);
    const QString by = reached.size() == 1 ? QStringLiteral("the file's page") : QStringLiteral("the file's pages");
    // An empty file replaces nothing, not even the editors' copies.
    if (!reached.isEmpty() && !confirmReplace(replacement(reached, chars, program), by))
        return 0;

    const auto n = ReadFileInto(OpenFileName, Image.page(start), int64_t(count) * kPageSize);
    AddStatusLine(QStringLiteral("Open file %1 from %2 len %3 blocks = %4 bytes")
                      .arg(ShownPath(OpenFileName)).arg(start).arg(count).arg(n));
    // Stored only now, so a declined replacement leaves the former folder for the next dialog.
    LastOpenFolder = QFileInfo(OpenFileName).absolutePath();
    // An interim title: when bytes were read, loadBinCommand puts the file's name in place of the
    // star.
    setWindowTitle(windowCaptionBase() + QStringLiteral(" *"));
    return int(n);
}

int TFormConfigZudured::SaveImageFile(int start, int count)
{
    if (!AskSaveFile(ui(), QStringLiteral("Save bin file"), kBinFilter, LastSaveFolder, SaveFileName))
        return 0;

    const int n = count * kPageSize;
    // The write is handed over as a function, so that SaveWithBackup can run it at its own point
    // in making the backup.
    SaveWithBackup(SaveFileName, [&] { WriteFileReplacing(SaveFileName, Image.page(start), n); });
    AddStatusLine(QStringLiteral("Save file %1 from %2 len %3 blocks = %4 bytes")
                      .arg(ShownPath(SaveFileName)).arg(start).arg(count).arg(n));
    LastSaveFolder = QFileInfo(SaveFileName).absolutePath();
    return n;
}

void TFormConfigZudured::loadBinCommand(int firstPage, int pageCount, bool refreshChars, bool refreshProgram)
{
    if (!selectBlock(firstPage, pageCount))
        return;
    const int n = LoadImageFile(BlockStart, BlockCount, refreshChars, refreshProgram);
    if (n == 0)
        return;
    // Counts from the bytes read rather than the range chosen: a file of one page loaded with a
    // count of 2 reports one page as replaced.
    pagesReplaced(replacement(filledPages(BlockStart, n), refreshChars, refreshProgram));
    setWindowTitle(windowCaptionBase() + QStringLiteral(" - ") + QFileInfo(OpenFileName).fileName());
    BufferChanged = false;
}

// False stands for a cancelled block dialog as well as a cancelled file dialog; in both cases the
// title and the change marks stay as they were.
bool TFormConfigZudured::saveBinCommand(int firstPage, int pageCount)
{
    if (!selectBlock(firstPage, pageCount))
        return false;
    if (SaveImageFile(BlockStart, BlockCount) == 0)
        return false;
    setWindowTitle(windowCaptionBase() + QStringLiteral(" - ") + QFileInfo(SaveFileName).fileName());
    // Only the pages written lose their mark. Edits elsewhere stay marked although BufferChanged
    // is cleared below, which is why MClearBufferClick asks lostChanges too.
    for (int page = BlockStart; page < BlockStart + BlockCount; ++page)
        EditedPages.reset(size_t(page));
    BufferChanged = false;
    return true;
}

// Presets two pages and sets both refresh flags; the two commands after it preset one page and set
// only the flag that goes with it.
void TFormConfigZudured::MLoadBinClick()
{
    loadBinCommand(AsciiTabPage, 2, true, true);
}

void TFormConfigZudured::MAsciiLoadClick()
{
    loadBinCommand(AsciiTabPage, 1, true, false);
}

void TFormConfigZudured::MStringsLoadClick()
{
    loadBinCommand(ProgramPage, 1, false, true);
}

void TFormConfigZudured::MSaveBINAllClick()
{
    saveBinCommand(AsciiTabPage, 2);
}

void TFormConfigZudured::MAsciiSaveClick()
{
    saveBinCommand(AsciiTabPage, 1);
}

void TFormConfigZudured::MStringsSaveClick()
{
    saveBinCommand(ProgramPage, 1);
}

void TFormConfigZudured::MClearBufferClick()
{
    QList<int> everyPage;
    for (int page = 0; page < kPageCount; ++page)
        everyPage << page;
    // Built before the fill because the question about lost edits needs it; the same object then
    // goes to pagesReplaced.
    const PageReplacement cleared = replacement(everyPage);
    // Edits of a page saved apart from the others leave BufferChanged clear.
    if ((BufferChanged || !lostChanges(cleared).isEmpty())
        && !ui().confirm(boxPosition(), applicationTitle(),
                         QStringLiteral("Buffer changed. Clear it without saving ?")))
        return;
    // As in a load, the bytes change first and pagesReplaced follows.
    Image.Fill(0xFF);
    pagesReplaced(cleared);
    setWindowTitle(windowCaptionBase());
    AddStatusLine(QStringLiteral("Clear buffer from %1 to %2").arg(0).arg(kPageCount - 1));
}
