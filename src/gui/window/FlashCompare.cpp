#include "window/FormConfigZudured.h"

#include "common/AppInfo.h"
#include "editors/FormCompare.h"
#include "common/UiServices.h"

#include <algorithm>
#include <memory>

// Reads the display's pages into `display` inside one device operation;
// false, with the status line written, when they could not all be read.
bool TFormConfigZudured::readDisplayPages(std::initializer_list<uint8_t> pages, ConfigImage &display)
{
    DeviceOperation operation(Link);
    if (!operation)
        return false;
    if (!deviceAnswers())
        return false;
    for (uint8_t page : pages) {
        TransferError = !Session.readPage(page, display).ok();
        if (TransferError) {
            AddStatusLine(QStringLiteral("Error read page %1 for compare !!!").arg(page));
            return false;
        }
    }
    return true;
}

void TFormConfigZudured::MCompareClick()
{
    auto display = std::make_unique<ConfigImage>();
    if (!readDisplayPages({AsciiTabPage, ProgramPage}, *display))
        return;
    if (!FormCompare)
        FormCompare = new TFormCompare(this);
    FormCompare->showDiffs(AsciiTabPage, pagecompare::compareCharset(display->page(AsciiTabPage), Image.page(AsciiTabPage)),
                           ProgramPage, pagecompare::compareProgram(display->page(ProgramPage), Image.page(ProgramPage)));
    ui().execDialog(*FormCompare);
}

// The question is asked only when the display's page is known from an
// earlier read or write in this run, it is no longer what was seen then,
// and writing would change it. A page never seen (the image came from a
// file) is written without asking: there is nothing to tell a change by.
bool TFormConfigZudured::confirmPageWrite(uint8_t page)
{
    const std::optional<PageBuffer> &seen = SeenDisplayPages.known(page);
    if (!seen)
        return true;
    auto display = std::make_unique<ConfigImage>();
    if (!readDisplayPages({page}, *display))
        return false;
    const uint8_t *now = display->page(page);
    if (std::equal(seen->begin(), seen->end(), now) || std::equal(now, now + kPageSize, Image.page(page)))
        return true;
    return ui().confirm(boxPosition(), applicationTitle(),
                        QStringLiteral("The display's page has changed since it was read. Overwrite?"));
}

void TFormConfigZudured::notePageRead(uint8_t page)
{
    SeenDisplayPages.remember(page, Image.page(page));
}

// After a failed write the display holds some mixture of the two: a later
// write is not asked about.
void TFormConfigZudured::notePageWritten(uint8_t page)
{
    if (TransferError)
        SeenDisplayPages.forget(page);
    else
        SeenDisplayPages.remember(page, Image.page(page));
}
