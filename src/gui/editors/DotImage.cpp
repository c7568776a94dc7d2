/*
 * Keeps a picture that others draw into and turns raw mouse events into press, drag, release and
 * click signals. Two flags carry the state from one mouse event to the next. Whoever changes the
 * picture through image() must call update() to have it painted.
 */
#include "editors/DotImage.h"

#include <QMouseEvent>
#include <QPainter>

TDotImage::TDotImage(const QSize &size, QWidget *parent)
    : QWidget(parent)
    , m_image(size, QImage::Format_RGB32)
{
    // A new QImage has undefined pixels until it is filled.
    m_image.fill(Qt::white);
    setFixedSize(size);
}

void TDotImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
    if (!m_marker.isEmpty()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // Inset by one pixel so that the two-pixel pen stays inside the marker's rectangle.
        painter.drawRect(m_marker.adjusted(1, 1, -1, -1));
    }
}

void TDotImage::setMarker(const QRect &marker)
{
    m_marker = marker;
    update();
}

void TDotImage::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        Q_EMIT dragged(event->position().toPoint());
}

void TDotImage::mousePressEvent(QMouseEvent *event)
{
    m_pressSeen = true;
    m_clickPending = event->button() == Qt::LeftButton;
    Q_EMIT pressed(event->button(), event->position().toPoint());
}

void TDotImage::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the widget is no click, so a press can be abandoned by moving off.
    const bool click = m_clickPending && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressSeen = false;
    m_clickPending = false;
    // released() goes out before clicked(), so a listener can finish a drag before it handles the
    // click.
    if (event->button() == Qt::LeftButton)
        Q_EMIT released();
    if (click)
        Q_EMIT clicked();
}

void TDotImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Some platforms deliver the second press of a double click only as
    // the double click itself.
    if (!m_pressSeen) {
        m_pressSeen = true;
        Q_EMIT pressed(event->button(), event->position().toPoint());
    }
    // The press may already have set this flag; without the reset the coming release would report
    // another click.
    m_clickPending = false;
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
}
