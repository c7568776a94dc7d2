/*
 * Moves single flash pages between the device and Image through Session, and gives the click
 * handlers one shared read sequence and one shared write sequence. Both take a DeviceOperation,
 * wait for the device and then transfer the page, which leaves its outcome in TransferError.
 * MReadAllClick chains five such handlers and looks at the same flag after each.
 */
#include "ui/FormConfigZudured.h"

void TFormConfigZudured::ReadFlashPage(uint8_t page)
{
    if (!Link.LinkOpen())
        return;
    TransferError = !Session.readPage(page, Image).ok();
}

void TFormConfigZudured::WriteFlashPage(uint8_t page)
{
    if (!Link.LinkOpen())
        return;
    TransferError = !Session.writePage(page, Image).ok();
}

void TFormConfigZudured::readPageCommand(uint8_t page, PageBuffer &editorCopy)
{
    DeviceOperation operation(Link);
    if (!operation)
        return;
    if (!Session.waitForDevice()) {
        AddStatusLine(QStringLiteral("Detect device error !!!"));
        return;
    }
    ReadFlashPage(page);
    // The page goes into Image first and from there to editorCopy, so a failed transfer leaves the
    // copy, the caption and BufferChanged as they were.
    if (!TransferError) {
        notePageRead(page);
        Image.ReadImagePage(page, editorCopy);
        setWindowTitle(windowCaptionBase() + QStringLiteral(" *"));
        BufferChanged = true;
    }
}

void TFormConfigZudured::writePageCommand(uint8_t page, const QString &errorLine)
{
    // Asked before the DeviceOperation is made, so a refused write never occupies the link.
    if (!confirmPageWrite(page))
        return;
    DeviceOperation operation(Link);
    if (!operation)
        return;
    if (!Session.waitForDevice()) {
        AddStatusLine(QStringLiteral("Detect device error !!!"));
        return;
    }
    WriteFlashPage(page);
    notePageWritten(page);
    if (TransferError)
        AddStatusLine(errorLine);
}

void TFormConfigZudured::MAsciiReadClick()
{
    readPageCommand(AsciiTabPage, Image.CharsPageCopy);
}

void TFormConfigZudured::MStringsReadClick()
{
    readPageCommand(ProgramPage, Image.ProgramPageCopy);
}

void TFormConfigZudured::MAsciiWriteClick()
{
    writePageCommand(AsciiTabPage, QStringLiteral("Error send block Ascii !!!"));
}

void TFormConfigZudured::MStringsWriteClick()
{
    writePageCommand(ProgramPage, QStringLiteral("Error send block string !!!"));
}

void TFormConfigZudured::MReadAllClick()
{
    struct Step {
        void (TFormConfigZudured::*operation)();
        const char *errorLine;
    };
    static constexpr Step kSteps[] = {
        {&TFormConfigZudured::MParamReadClick, "Error read params !!!"},
        {&TFormConfigZudured::MAsciiReadClick, "Error read ascii !!!"},
        {&TFormConfigZudured::MStringsReadClick, "Error read strings !!!"},
        {&TFormConfigZudured::ReadClockClick, "Error read clock !!!"},
        {&TFormConfigZudured::MReadMeasureClick, "Error read measure !!!"},
    };
    // A failed step adds its own line and the loop goes on, so an error in the ascii page does not
    // keep the clock from being read.
    for (const Step &step : kSteps) {
        (this->*step.operation)();
        if (TransferError)
            AddStatusLine(QLatin1String(step.errorLine));
    }
}
