/*
 * Reads pages from the display and compares them with the tool's own data. One command shows the
 * differences from the image in a dialog, and a check before a page write asks the operator when
 * the display's page has changed.
 */
#include "window/FormConfigZudured.h"

#include "common/ScreenFit.h"
#include "common/AppInfo.h"
#include "common/UiServices.h"
#include "editors/FormCompare.h"

#include <memory>

void TFormConfigZudured::MCompareClick()
{
    // The display's pages go into an image of their own, so Image keeps the operator's contents
    // during the comparison.
    auto display = std::make_unique<ConfigImage>();
    if (!Bench.readDisplayPages({AsciiTabPage, ProgramPage}, *display))
        return;
    // The dialog is made and placed once; later comparisons refill it through showDiffs.
    if (!FormCompare) {
        FormCompare = new TFormCompare(this);
        screenfit::keepOnScreen(*FormCompare);
    }
    FormCompare->showDiffs(AsciiTabPage, pagecompare::compareCharset(display->page(AsciiTabPage), Image.page(AsciiTabPage)),
                           ProgramPage, pagecompare::compareProgram(display->page(ProgramPage), Image.page(ProgramPage)));
    ui().execDialog(*FormCompare);
}

bool TFormConfigZudured::confirmPageWrite(uint8_t page)
{
    // A failed read refuses the write without a question, and only DisplayChanged goes on to the
    // prompt.
    switch (Bench.checkPageWrite(page)) {
    case Workbench::PageWriteCheck::Write: return true;
    case Workbench::PageWriteCheck::ReadFailed: return false;
    case Workbench::PageWriteCheck::DisplayChanged: break;
    }
    const QString name = pageName(page);
    const bool overwrite = ui().confirmOverwrite(
        boxPosition(), applicationTitle(),
        QStringLiteral("The display's %1 has changed since it was read. Overwrite it?").arg(name));
    // The answer stays on record beside the write's outcome.
    AddStatusLine(overwrite ? QStringLiteral("The display's %1 had changed since it was read: overwritten on request").arg(name)
                            : QStringLiteral("The display's %1 had changed since it was read: not written").arg(name));
    return overwrite;
}
