/*
 * Detects unapplied edits by comparing each editor's page copy with a snapshot, which is renewed
 * when the copy is loaded or applied.
 */
#include "image/EditorCopies.h"

#include <algorithm>

namespace {
constexpr int kChecksumByte = kPageSize - 1;
} // namespace

PageBuffer &EditorCopies::copy(Editor editor)
{
    return editor == Chars ? m_image.CharsPageCopy : m_image.ProgramPageCopy;
}

const PageBuffer &EditorCopies::copy(Editor editor) const
{
    return editor == Chars ? m_image.CharsPageCopy : m_image.ProgramPageCopy;
}

bool EditorCopies::pending(Editor editor) const
{
    const PageBuffer &now = copy(editor);
    return !std::equal(now.begin(), now.begin() + kChecksumByte, m_matched[editor].begin());
}

void EditorCopies::follow(Editor editor, int page)
{
    m_image.ReadImagePage(page, copy(editor));
    // Taken after the copy was refreshed, so pending() is false until the next edit.
    m_matched[editor] = copy(editor);
}

void EditorCopies::applied(Editor editor)
{
    m_matched[editor] = copy(editor);
}
