#pragma once

#include <QWidget>

class QMenu;

// Where the desktop offers no notification area, tray mode keeps this small
// window in its place: it carries the tray menu (a button and a right
// click), so the hidden tool can always be brought back or ended. Closing
// it asks to leave tray mode.
class TTrayStandIn : public QWidget {
    Q_OBJECT

public:
    TTrayStandIn(QMenu *trayMenu, const QIcon &icon, const QString &tip);

Q_SIGNALS:
    void closeRequested();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QMenu *m_menu;
};
