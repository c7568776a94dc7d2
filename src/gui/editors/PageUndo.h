#pragma once

#include "link/FrameTypes.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <functional>

class QWidget;

#include <QByteArray>

// Undo of the editors' changes to their page copy: each change keeps the
// bytes it changed (a glyph, a text slot) as they were before and after,
// puts them back on undo and redo, then lets the editor show them. Bytes
// outside the range are not touched, so later changes elsewhere stay.
// The change is already made when the command is pushed.
class PageEditCommand : public QUndoCommand {
public:
    PageEditCommand(PageBuffer &page, int from, const QByteArray &before, std::function<void()> show,
                    const QString &text);

    void undo() override;
    void redo() override;

private:
    void put(const QByteArray &bytes);

    PageBuffer &m_page;
    int m_from;
    QByteArray m_before;
    QByteArray m_after;
    std::function<void()> m_show;
};

namespace pageundo {

// The page bytes from `from`, `count` of them.
QByteArray bytes(const PageBuffer &page, int from, int count);
// Pushes the change of the bytes from `from` (`before` as they were) to
// the page as it is now; nothing when they did not change.
void pushChange(QUndoStack &stack, PageBuffer &page, int from, const QByteArray &before,
                const std::function<void()> &show, const QString &text);

// Undo and redo actions of an editor window: Ctrl+Z and Ctrl+Shift+Z.
void addActions(QUndoStack &stack, QWidget &window);

} // namespace pageundo
