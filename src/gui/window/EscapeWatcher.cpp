#include "window/EscapeWatcher.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

bool EscapeWatcher::s_pressed = false;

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

void EscapeWatcher::press()
{
    s_pressed = true;
}

bool EscapeWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::applicationState() == Qt::ApplicationActive)
        s_pressed = true;
    return QObject::eventFilter(watched, event);
}
