/*
 * Offers the tray menu in a small window that stays on top, by button or right click, for desktops
 * without a notification area. Closing it only emits a signal, which the main window answers by
 * showing itself and hiding this one.
 */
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
    , m_icon(icon)
{
    setObjectName(QStringLiteral("TrayStandIn"));
    setWindowTitle(tip);
    setWindowIcon(icon);
    setToolTip(tip);

    m_picture = new QLabel(this);
    auto *text = new QLabel(QStringLiteral("Zudured is hidden"), this);
    auto *button = new QPushButton(QStringLiteral("Menu"), this);
    button->setObjectName(QStringLiteral("TrayMenuButton"));
    button->setMenu(trayMenu);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_picture);
    layout->addWidget(text, 1);
    layout->addWidget(button);
}

// show() and hide() both arrive here, so the owner needs no separate set-up call.
void TTrayStandIn::setVisible(bool visible)
{
    // Settled at its first showing, which most sessions never come to.
    if (visible && !m_settled) {
        m_picture->setPixmap(m_icon.pixmap(32, 32));
        // Must follow setPixmap(): a size fixed before it would leave no room for the picture.
        setFixedSize(sizeHint());
        m_settled = true;
    }
    QWidget::setVisible(visible);
}

void TTrayStandIn::contextMenuEvent(QContextMenuEvent *event)
{
    // popup() returns at once, without waiting for a choice.
    m_menu->popup(event->globalPos());
}

void TTrayStandIn::closeEvent(QCloseEvent *event)
{
    // The window itself stays; the owner decides what closing means.
    event->ignore();
    Q_EMIT closeRequested();
}
