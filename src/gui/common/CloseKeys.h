#pragma once

#include <QAction>
#include <QKeySequence>
#include <QWidget>

namespace closekeys {

// Escape and Ctrl+W close the window, as they close a dialog.
inline void add(QWidget &window)
{
    auto *keys = new QAction(&window);
    keys->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    keys->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(keys, &QAction::triggered, &window, &QWidget::close);
    window.addAction(keys);
}

} // namespace closekeys
