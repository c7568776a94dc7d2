#include "window/FormConfigZudured.h"

#include <QScopeGuard>

#include <cstdio>

namespace {
constexpr int kBlocksPerPage = 2;
} // namespace

void TFormConfigZudured::ReadFlashPage(uint8_t page)
{
    if (!Link.LinkOpen())
        return;
    TransferError = !Session.readPage(page, Image, [this](int done, int) { pageProgress(done); }).ok();
}

void TFormConfigZudured::WriteFlashPage(uint8_t page, int *blocksDone)
{
    if (!Link.LinkOpen())
        return;
    const auto progress = [this, blocksDone](int done, int) {
        if (blocksDone)
            *blocksDone = done;
        pageProgress(done);
    };
    TransferError = !Session.writePage(page, Image, progress).ok();
}

void TFormConfigZudured::readPageCommand(uint8_t page)
{
    DeviceOperation operation(Link);
    if (!operation)
        return;
    if (!deviceAnswers())
        return;
    ReadFlashPage(page);
    if (!TransferError) {
        notePageRead(page);
        pagesReplaced(replacement({page}));
        setWindowTitle(windowCaptionBase() + QStringLiteral(" *"));
        BufferChanged = true;
    }
}

void TFormConfigZudured::writePageCommand(uint8_t page, const QString &name, const QString &errorLine)
{
    // The question comes before the write's progress dialog, never under it.
    if (!confirmPageWrite(page))
        return;
    runCommand(QStringLiteral("BIN Write"),
               {{name, kBlocksPerPage, [this, page, errorLine] { writePageStep(page, errorLine); }}});
}

void TFormConfigZudured::writePageStep(uint8_t page, const QString &errorLine)
{
    DeviceOperation operation(Link);
    if (!operation)
        return;
    if (!deviceAnswers())
        return;
    int blocksDone = 0;
    // Also when an exit or a lost link cuts the write.
    const auto halfWritten = qScopeGuard([this, page, &blocksDone] {
        if (blocksDone == 1)
            reportHalfWrittenPage(page);
    });
    WriteFlashPage(page, &blocksDone);
    notePageWritten(page);
    if (TransferError)
        AddStatusLine(errorLine);
}

// The first block went out and the second did not: the display holds a new
// first half and an old second half, which nothing else would tell.
void TFormConfigZudured::reportHalfWrittenPage(uint8_t page)
{
    const QString line = QStringLiteral("Page %1 on the display may be half written: write it again.").arg(page);
    AddStatusLine(line);
    // At an exit the memo is gone with the window.
    if (Link.ShuttingDown())
        std::fprintf(stderr, "zudured: %s\n", qPrintable(line));
}

void TFormConfigZudured::readAsciiPage()
{
    runCommand(QStringLiteral("BIN Read"), {{QStringLiteral("character set page"), kBlocksPerPage,
                                             [this] { readPageCommand(AsciiTabPage); }}});
}

void TFormConfigZudured::readProgramPage()
{
    runCommand(QStringLiteral("BIN Read"), {{QStringLiteral("display program page"), kBlocksPerPage,
                                             [this] { readPageCommand(ProgramPage); }}});
}

// The question about changes the read would replace comes before the
// progress dialog, never under it.
void TFormConfigZudured::MAsciiReadClick()
{
    if (confirmReplace(replacement({AsciiTabPage}), QStringLiteral("the display's page")))
        readAsciiPage();
}

void TFormConfigZudured::MStringsReadClick()
{
    if (confirmReplace(replacement({ProgramPage}), QStringLiteral("the display's page")))
        readProgramPage();
}

void TFormConfigZudured::MAsciiWriteClick()
{
    writePageCommand(AsciiTabPage, QStringLiteral("character set page"), QStringLiteral("Error send block Ascii !!!"));
}

void TFormConfigZudured::MStringsWriteClick()
{
    writePageCommand(ProgramPage, QStringLiteral("display program page"), QStringLiteral("Error send block string !!!"));
}

void TFormConfigZudured::MReadAllClick()
{
    // Each step is a complete device operation; after it, a failure adds
    // the step's own line, and the next step runs, unless the operator
    // stopped the command or the link could not be opened.
    const auto step = [this](const QString &name, int blocks, void (TFormConfigZudured::*operation)(),
                             const char *errorLine) {
        return CommandStep{name, blocks, [this, operation, errorLine] {
                               (this->*operation)();
                               if (TransferError)
                                   AddStatusLine(QLatin1String(errorLine));
                           }};
    };
    // One question for both pages.
    if (!confirmReplace(replacement({AsciiTabPage, ProgramPage}), QStringLiteral("the display's pages")))
        return;
    runCommand(QStringLiteral("Read All"),
               {step(QStringLiteral("parameters"), 0, &TFormConfigZudured::MParamReadClick, "Error read params !!!"),
                step(QStringLiteral("character set page"), kBlocksPerPage, &TFormConfigZudured::readAsciiPage,
                     "Error read ascii !!!"),
                step(QStringLiteral("display program page"), kBlocksPerPage, &TFormConfigZudured::readProgramPage,
                     "Error read strings !!!"),
                step(QStringLiteral("clock"), 0, &TFormConfigZudured::ReadClockClick, "Error read clock !!!"),
                step(QStringLiteral("measurements"), 0, &TFormConfigZudured::MReadMeasureClick,
                     "Error read measure !!!")});
}
