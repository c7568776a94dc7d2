#pragma once

#include <QIcon>
#include <QWidget>

class QLabel;
class QMenu;

// Where the desktop offers no notification area, tray mode keeps this small
// window in its place: it carries the tray menu (a button and a right
// click), so the hidden tool can always be brought back or ended. Closing
// it asks to leave tray mode.
class TTrayStandIn : public QWidget {
    Q_OBJECT

public:
    TTrayStandIn(QMenu *trayMenu, const QIcon &icon, const QString &tip);

    void setVisible(bool visible) override;

Q_SIGNALS:
    void closeRequested();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QMenu *m_menu;
    QIcon m_icon;
    QLabel *m_picture;
    bool m_settled = false;     // its picture drawn and its size fixed
};
