#pragma once

#include <QImage>
#include <QWidget>

// A fixed-size picture the editor draws into pixel by pixel, reporting
// clicks, double clicks and button presses with their pixel. The second
// press of a double click counts as a press but its release is no click,
// so a double click reports click, press, press, double click.
class TDotImage : public QWidget {
    Q_OBJECT

public:
    TDotImage(const QSize &size, QWidget *parent = nullptr);

    QImage &image() { return m_image; }
    const QImage &image() const { return m_image; }
    int Tag = 0;
    // A frame drawn over the picture (the keyboard cursor); empty for none.
    void setMarker(const QRect &marker);

Q_SIGNALS:
    void clicked();
    void doubleClicked();
    void pressed(Qt::MouseButton button, QPoint pixel);
    // The pointer moved with the left button held; then its release.
    void dragged(QPoint pixel);
    void released();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QImage m_image;
    QRect m_marker;
    bool m_pressSeen = false;       // a press came since the last release
    bool m_clickPending = false;    // the next left release is a click
};
