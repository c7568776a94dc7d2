#include "link/FrameCodec.h"
#include "ui/FormConfigZudured.h"

namespace {
constexpr int kSecondHalf = kPageSize / 2;
} // namespace

bool TFormConfigZudured::readFlashBlock(uint8_t block, uint8_t &page)
{
    CommSetup.FrameLen = uint16_t(BuildBlockRequest(Link.FrameBuf, Link.BlockBuf, block, CommSetup.addressByte(),
                                                    CommSetup.ComGetFlash, false));
    Link.SendFrame();
    const int received = Link.ReceiveFrame(CommSetup.LenByteGet);
    if (received != CommSetup.LenByteGet
        || ParseBlockReply(Link.FrameBuf, Link.BlockBuf, page, CommSetup.addressByte(), CommSetup.ComGetFlash, true)
               != FrameAccepted) {
        TransferError = true;
        return false;
    }
    return true;
}

void TFormConfigZudured::ReadFlashPage(uint8_t page)
{
    if (!Link.LinkOpen())
        return;
    // The reply's block number chooses the page the block lands in; which
    // half it fills is fixed by the request.
    uint8_t delivered = page;
    if (!readFlashBlock(uint8_t(2 * page), delivered))
        return;
    Image.CopyBlockToImage(Link.BlockBuf, delivered, 0);
    TransferError = false;
    if (!readFlashBlock(uint8_t(2 * delivered + 1), delivered))
        return;
    Image.CopyBlockToImage(Link.BlockBuf, delivered, kSecondHalf);
    TransferError = false;
}

bool TFormConfigZudured::writeFlashBlock(uint8_t block)
{
    CommSetup.FrameLen = uint16_t(BuildBlockRequest(Link.FrameBuf, Link.BlockBuf, block, CommSetup.addressByte(),
                                                    CommSetup.ComPutFlash, true));
    Link.SendFrame();
    const int received = Link.ReceiveFrame(CommSetup.LenBytePut);
    uint16_t unused = 0;
    if (received != CommSetup.LenBytePut
        || ParseShortReply(Link.FrameBuf, unused, CommSetup.addressByte(), CommSetup.ComPutFlash, block, true)
               != FrameAccepted) {
        TransferError = true;
        return false;
    }
    TransferError = false;
    return true;
}

void TFormConfigZudured::WriteFlashPage(uint8_t page)
{
    if (!Link.LinkOpen())
        return;
    Image.CopyBlockFromImage(Link.BlockBuf, page, 0);
    if (!writeFlashBlock(uint8_t(2 * page)))
        return;
    Image.CopyBlockFromImage(Link.BlockBuf, page, kSecondHalf);
    writeFlashBlock(uint8_t(2 * page + 1));
}

void TFormConfigZudured::readPageCommand(uint8_t page, PageBuffer &editorCopy)
{
    if (!Link.BeginDeviceOperation())
        return;
    if (!Link.WaitForDevice()) {
        AddStatusLine(QStringLiteral("Detect device error !!!"));
    } else {
        ReadFlashPage(page);
        if (!TransferError) {
            Image.ReadImagePage(page, editorCopy);
            setWindowTitle(windowCaptionBase() + QStringLiteral(" *"));
            BufferChanged = true;
        }
    }
    Link.EndDeviceOperation();
}

void TFormConfigZudured::writePageCommand(uint8_t page, const QString &errorLine)
{
    if (!Link.BeginDeviceOperation())
        return;
    if (!Link.WaitForDevice()) {
        AddStatusLine(QStringLiteral("Detect device error !!!"));
    } else {
        WriteFlashPage(page);
        if (TransferError)
            AddStatusLine(errorLine);
    }
    Link.EndDeviceOperation();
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
    for (const Step &step : kSteps) {
        if (Link.ShuttingDown())
            return;
        (this->*step.operation)();
        if (TransferError)
            AddStatusLine(QLatin1String(step.errorLine));
    }
}
