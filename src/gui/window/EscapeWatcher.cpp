/*
 * Filters the application's events to note Escape and Ctrl+Q and to keep input from one held
 * window. eventFilter sets the static flags, and they stay set until a take function reads and
 * clears them; reset clears Escape alone. Keys are noted before heldBack is asked, so a press in
 * the held window counts even though the window does not receive it.
 */
#include "window/EscapeWatcher.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <utility>

bool EscapeWatcher::s_pressed = false;
bool EscapeWatcher::s_quitPressed = false;
QPointer<QWidget> EscapeWatcher::s_held;

// Keeps the previous hold for the destructor to put back, so nested holds must end in the reverse
// order of their making.
EscapeWatcher::InputHold::InputHold(QWidget *window)
    : m_outer(s_held)
{
    // Without a window (nobody watches), an outer hold stays.
    if (window)
        s_held = window;
    install();
}

EscapeWatcher::InputHold::~InputHold()
{
    s_held = m_outer;
}

void EscapeWatcher::install()
{
    // The application owns the filter. When it deletes the filter this pointer turns null, and a
    // later application object can get a new one.
    static QPointer<EscapeWatcher> installed;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || installed)
        return;
    installed = new EscapeWatcher(app);
    app->installEventFilter(installed);
}

void EscapeWatcher::reset()
{
    s_pressed = false;
}

bool EscapeWatcher::takePressed()
{
    return std::exchange(s_pressed, false);
}

bool EscapeWatcher::takeQuitPressed()
{
    return std::exchange(s_quitPressed, false);
}

void EscapeWatcher::press()
{
    s_pressed = true;
}

bool EscapeWatcher::heldBack(const QObject *watched, const QEvent *event)
{
    // Also true once the held window has been deleted, since the QPointer is then null.
    if (!s_held)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    // Everything else passes, such as paint, timer and close events, so the window still repaints
    // and can be closed.
    default:
        return false;
    }
    // Input reaches a window first as its QWindow's, then as its widgets'.
    if (watched->isWidgetType())
        return static_cast<const QWidget *>(watched)->window() == s_held;
    return watched->isWindowType() && watched == s_held->windowHandle();
}

bool EscapeWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::applicationState() == Qt::ApplicationActive) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape)
            s_pressed = true;
        else if (key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Q) && s_held)
            s_quitPressed = true;
    }
    if (heldBack(watched, event)) {
        // An accepted override keeps the window's shortcuts from firing;
        // the key itself is then held back as a key press.
        if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
