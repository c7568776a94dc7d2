#include "window/EscapeWatcher.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

#include <utility>

bool EscapeWatcher::s_pressed = false;
bool EscapeWatcher::s_quitPressed = false;

void EscapeWatcher::install()
{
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
    const bool pressed = s_pressed;
    s_pressed = false;
    return pressed;
}

bool EscapeWatcher::takeQuitPressed()
{
    return std::exchange(s_quitPressed, false);
}

void EscapeWatcher::press()
{
    s_pressed = true;
}

bool EscapeWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::applicationState() == Qt::ApplicationActive) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape)
            s_pressed = true;
        else if (key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Q) && QApplication::activeModalWidget())
            s_quitPressed = true;
    }
    return QObject::eventFilter(watched, event);
}
