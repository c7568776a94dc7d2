/*
 * Runs the menu commands that move pages between BIN files and Image, and the one that clears the
 * buffer. A load or save handler passes its default page range to loadBinCommand or
 * saveBinCommand, which settle the range in selectBlock, transfer the file and then update caption
 * and BufferChanged. BlockStart and BlockCount carry the range between these steps, and
 * OpenFileName and SaveFileName carry the chosen path. A cancelled dialog ends a command early,
 * before any page or file is touched.
 */
#include "ui/FormConfigZudured.h"

#include "app/AppInfo.h"
#include "app/ZavError.h"
#include "image/BlockDialog.h"
#include "image/FileDialogs.h"
#include "image/ImageFiles.h"
#include "ui/UiServices.h"

#include <QAction>
#include <QFileInfo>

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
    if (!FBlock)
        FBlock = new TFBlock(ui(), this);
    FBlock->move(boxPosition());
    // The dialog object is reused, so the preset replaces the range of the previous command. With
    // EnableBlock off no dialog appears and this preset is the range that gets checked and used.
    FBlock->Preset(firstPage, pageCount);
    if (EnableBlock && ui().execDialog(*FBlock) != QDialog::Accepted)
        return false;
    // "All" from the last page would reach past the image; so would a
    // dialog closed without its own check.
    const QString error = TFBlock::RangeError(FBlock->Start(), FBlock->Count());
    if (!error.isEmpty())
        throw ZavError(error);
    // The narrowing to 16 bits comes after the range check, so a rejected range leaves the
    // previous BlockStart and BlockCount in place.
    BlockStart = uint16_t(FBlock->Start());
    BlockCount = uint16_t(FBlock->Count());
    return true;
}

// Returns the byte count of the read, or 0 when the operator cancels; loadBinCommand stops on 0.
int TFormConfigZudured::LoadImageFile(int start, int count)
{
    if (!AskOpenFile(ui(), QStringLiteral("Open bin file"), kBinFilter, LastOpenFolder, OpenFileName))
        return 0;

    // The limit is the size of the selected pages: a count of 2 allows 2 * kPageSize bytes,
    // written from page start onwards.
    const auto n = ReadFileInto(OpenFileName, Image.page(start), int64_t(count) * kPageSize);
    AddStatusLine(QStringLiteral("Open file %1 from %2 len %3 blocks = %4 bytes")
                      .arg(ShownPath(OpenFileName)).arg(start).arg(count).arg(n));
    LastOpenFolder = QFileInfo(OpenFileName).absolutePath();
    // This caption is provisional: after a read of more than 0 bytes loadBinCommand replaces it
    // with the file name.
    setWindowTitle(windowCaptionBase() + QStringLiteral(" *"));
    return int(n);
}

int TFormConfigZudured::SaveImageFile(int start, int count)
{
    if (!AskSaveFile(ui(), QStringLiteral("Save bin file"), kBinFilter, LastSaveFolder, SaveFileName))
        return 0;

    const int n = count * kPageSize;
    // The write is passed as a callback, so SaveWithBackup decides when it runs relative to the
    // backup. An exception that leaves this call skips the status line, and saveBinCommand then
    // keeps the caption and BufferChanged as they were.
    SaveWithBackup(SaveFileName, [&] { WriteFileReplacing(SaveFileName, Image.page(start), n); });
    AddStatusLine(QStringLiteral("Save file %1 from %2 len %3 blocks = %4 bytes")
                      .arg(ShownPath(SaveFileName)).arg(start).arg(count).arg(n));
    LastSaveFolder = QFileInfo(SaveFileName).absolutePath();
    return n;
}

// The two flags choose which editor copies are read again from Image, and this has to wait until
// the file is in Image or the copies would show the old pages.
void TFormConfigZudured::loadBinCommand(int firstPage, int pageCount, bool refreshChars, bool refreshProgram)
{
    if (!selectBlock(firstPage, pageCount))
        return;
    if (LoadImageFile(BlockStart, BlockCount) == 0)
        return;
    // The editor copies follow the command, whatever pages the range touched.
    if (refreshChars)
        Image.ReadImagePage(AsciiTabPage, Image.CharsPageCopy);
    if (refreshProgram)
        Image.ReadImagePage(ProgramPage, Image.ProgramPageCopy);
    setWindowTitle(windowCaptionBase() + QStringLiteral(" - ") + QFileInfo(OpenFileName).fileName());
    BufferChanged = false;
}

void TFormConfigZudured::saveBinCommand(int firstPage, int pageCount)
{
    if (!selectBlock(firstPage, pageCount))
        return;
    if (SaveImageFile(BlockStart, BlockCount) == 0)
        return;
    setWindowTitle(windowCaptionBase() + QStringLiteral(" - ") + QFileInfo(SaveFileName).fileName());
    // Reached only after a completed save, so a cancelled or failed one still counts as unsaved
    // changes and MClearBufferClick will ask.
    BufferChanged = false;
}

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
    // An unchanged buffer is cleared without a question; any answer but Yes leaves everything as
    // it is.
    if (BufferChanged
        && !ui().confirm(boxPosition(), applicationTitle(),
                         QStringLiteral("Buffer changed. Clear it without saving ?")))
        return;
    Image.Fill(0xFF);
    // The copies are separate from Image, so both are read again after the fill; otherwise the
    // editors would keep the old contents.
    Image.ReadImagePage(AsciiTabPage, Image.CharsPageCopy);
    Image.ReadImagePage(ProgramPage, Image.ProgramPageCopy);
    setWindowTitle(windowCaptionBase());
    AddStatusLine(QStringLiteral("Clear buffer from %1 to %2").arg(0).arg(kPageCount - 1));
}
