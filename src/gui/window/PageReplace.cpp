// Commands that replace pages of the image (BIN loads, device reads, Clear
// Buffer) and the changes they could lose: edits an editor applied to the
// image that no file holds yet, and edits an editor holds but has not
// applied. One question names them before anything is replaced; afterwards
// the editors' copies follow the image, so that an editor never shows, and
// never applies, a page the image no longer holds.
#include "window/FormConfigZudured.h"

#include "common/AppInfo.h"
#include "common/UiServices.h"

TFormConfigZudured::PageReplacement TFormConfigZudured::replacement(const QList<int> &pages, bool chars,
                                                                    bool program) const
{
    PageReplacement replaced{pages, {}};
    for (EditorCopies::Editor editor : EditorCopies::kEditors) {
        const bool named = editor == EditorCopies::Chars ? chars : program;
        if (named || pages.contains(editorPage(editor)))
            replaced.editors << editor;
    }
    return replaced;
}

int TFormConfigZudured::editorPage(EditorCopies::Editor editor) const
{
    return editor == EditorCopies::Chars ? AsciiTabPage : ProgramPage;
}

QString TFormConfigZudured::pageName(int page) const
{
    if (page == AsciiTabPage)
        return QStringLiteral("character set page");
    if (page == ProgramPage)
        return QStringLiteral("display program page");
    return QStringLiteral("page %1").arg(page);
}

QString TFormConfigZudured::lostChanges(const PageReplacement &replaced) const
{
    QStringList unsaved;
    for (int page : replaced.pages)
        if (EditedPages.test(size_t(page)))
            unsaved << pageName(page);
    QStringList lost;
    if (!unsaved.isEmpty())
        lost << QStringLiteral("The image has unsaved changes (%1)").arg(unsaved.join(QStringLiteral(", ")));
    for (EditorCopies::Editor editor : replaced.editors) {
        if (!EditorPages.pending(editor))
            continue;
        const QString name = editor == EditorCopies::Chars ? QStringLiteral("character set editor")
                                                           : QStringLiteral("display program editor");
        lost << (lost.isEmpty() ? QStringLiteral("The %1 has changes not applied")
                                : QStringLiteral("the %1 has changes not applied"))
                    .arg(name);
    }
    return lost.join(QStringLiteral(" and "));
}

bool TFormConfigZudured::confirmReplace(const PageReplacement &replaced, const QString &by)
{
    const QString lost = lostChanges(replaced);
    return lost.isEmpty()
           || ui().confirmLoss(boxPosition(), applicationTitle(),
                               lost + QStringLiteral(". Replace them with %1?").arg(by));
}

void TFormConfigZudured::pagesReplaced(const PageReplacement &replaced)
{
    for (int page : replaced.pages)
        EditedPages.reset(size_t(page));
    for (EditorCopies::Editor editor : replaced.editors)
        EditorPages.follow(editor, editorPage(editor));
}

void TFormConfigZudured::syncEditorCopies()
{
    for (EditorCopies::Editor editor : EditorCopies::kEditors)
        if (!EditorPages.pending(editor))
            EditorPages.follow(editor, editorPage(editor));
}

void TFormConfigZudured::applyEditorCopy(EditorCopies::Editor editor)
{
    const int page = editorPage(editor);
    Image.WriteImagePage(page, EditorPages.copy(editor));
    Image.PageChecksum(page, 0, 511);
    EditorPages.applied(editor);
    EditedPages.set(size_t(page));
    BufferChanged = true;
}
