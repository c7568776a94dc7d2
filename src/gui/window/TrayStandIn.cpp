#include "window/TrayStandIn.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

TTrayStandIn::TTrayStandIn(QMenu *trayMenu, const QIcon &icon, const QString &tip)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_menu(trayMenu)
{
    setObjectName(QStringLiteral("TrayStandIn"));
    setWindowTitle(tip);
    setWindowIcon(icon);
    setToolTip(tip);

    auto *picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(32, 32));
    auto *text = new QLabel(QStringLiteral("Zudured is hidden"), this);
    auto *button = new QPushButton(QStringLiteral("Menu"), this);
    button->setObjectName(QStringLiteral("TrayMenuButton"));
    button->setMenu(trayMenu);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(text, 1);
    layout->addWidget(button);
    setFixedSize(sizeHint());
}

void TTrayStandIn::contextMenuEvent(QContextMenuEvent *event)
{
    m_menu->popup(event->globalPos());
}

void TTrayStandIn::closeEvent(QCloseEvent *event)
{
    // The window itself stays; the owner decides what closing means.
    event->ignore();
    Q_EMIT closeRequested();
}
