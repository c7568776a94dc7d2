/*
 * Records changes to a page copy as byte ranges that an undo stack can swap back and forth. The
 * editor changes the page first, then calls pushChange() with the earlier bytes, and a command is
 * pushed only when the range differs from them.
 */
#include "editors/PageUndo.h"

#include <QAction>
#include <QWidget>

#include <algorithm>

// The bytes after the change are read from the page here, over the length of the earlier ones. The
// page is held by reference and must outlive the command.
PageEditCommand::PageEditCommand(PageBuffer &page, int from, const QByteArray &before, std::function<void()> show,
                                 const QString &text)
    : QUndoCommand(text)
    , m_page(page)
    , m_from(from)
    , m_before(before)
    , m_after(pageundo::bytes(page, from, int(before.size())))
    , m_show(std::move(show))
{
}

void PageEditCommand::put(const QByteArray &bytes)
{
    std::copy(bytes.begin(), bytes.end(), m_page.begin() + m_from);
    m_show();
}

void PageEditCommand::undo()
{
    put(m_before);
}

void PageEditCommand::redo()
{
    // QUndoStack::push() calls redo() itself; the range then equals m_after, so m_show does not
    // run either.
    if (pageundo::bytes(m_page, m_from, int(m_after.size())) != m_after)
        put(m_after);       // not when pushed: the change is made already
}

namespace pageundo {

QByteArray bytes(const PageBuffer &page, int from, int count)
{
    return QByteArray(reinterpret_cast<const char *>(page.data() + from), count);
}

void pushChange(QUndoStack &stack, PageBuffer &page, int from, const QByteArray &before,
                const std::function<void()> &show, const QString &text)
{
    if (bytes(page, from, int(before.size())) != before)
        stack.push(new PageEditCommand(page, from, before, show, text));
}

void addActions(QUndoStack &stack, QWidget &window)
{
    QAction *undo = stack.createUndoAction(&window);
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction *redo = stack.createRedoAction(&window);
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    for (QAction *action : {undo, redo}) {
        action->setShortcutContext(Qt::WindowShortcut);
        // The shortcuts work only once a widget holds the actions.
        window.addAction(action);
    }
}

} // namespace pageundo
