#include "window/FormConfigZudured.h"

#include "common/ScreenFit.h"
#include "editors/DisplayPreview.h"
#include "editors/FormChars.h"
#include "editors/FormStrings.h"
#include "common/UiServices.h"

#include <QAction>
#include <QMessageBox>

void TFormConfigZudured::connectEditors()
{
    onTriggered(MChar, &TFormConfigZudured::MCharClick);
    onTriggered(MStrings, &TFormConfigZudured::MStringsClick);
}

// The editors change only their page copy; a page reaches the image, with
// its checksum renewed over the copied bytes, when its editor ends with Yes.
// A copy shows the image's page unless it holds edits not applied.
void TFormConfigZudured::MCharClick()
{
    // The editors are made when first opened, then kept.
    if (!FormChars) {
        FormChars = new TFormChars(Image.CharsPageCopy, this);
        screenfit::keepOnScreen(*FormChars);
    }
    syncEditorCopies();
    if (ui().execDialog(*FormChars) == QMessageBox::Yes)
        applyEditorCopy(EditorCopies::Chars);
}

void TFormConfigZudured::MStringsClick()
{
    if (!FormStrings) {
        FormStrings = new TFormStrings(Image.ProgramPageCopy, ui(), this);
        screenfit::keepOnScreen(*FormStrings);
        FormStrings->imagePage = [this] { return static_cast<const uint8_t *>(Image.page(ProgramPage)); };
        // The character set editor's copy is the image's character set page
        // with the glyph changes not yet applied.
        FormStrings->Preview->charsetPage = [this] { return static_cast<const uint8_t *>(Image.CharsPageCopy.data()); };
    }
    syncEditorCopies();
    if (ui().execDialog(*FormStrings) == QMessageBox::Yes)
        applyEditorCopy(EditorCopies::Program);
}
