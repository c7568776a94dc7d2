/*
 * Shows a fixed-size picture that its owner draws into through image(), and turns mouse events
 * into signals.
 */
#include "editors/DotImage.h"

#include <QMouseEvent>
#include <QPainter>

TDotImage::TDotImage(const QSize &size, QWidget *parent)
    : QWidget(parent)
    , m_image(size, QImage::Format_RGB32)
{
    // A new QImage holds undefined pixels until it is filled.
    m_image.fill(Qt::white);
    setFixedSize(size);
}

void TDotImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
}

void TDotImage::mousePressEvent(QMouseEvent *event)
{
    Q_EMIT pressed(event->button(), event->position().toPoint());
}

void TDotImage::mouseReleaseEvent(QMouseEvent *event)
{
    // A left press released outside the picture does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void TDotImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
}
