/*
 * Turns wheel, mouse and key input into new time ranges for a TrendChart. zoomTime and panTime
 * compute a range from the one now shown and hand it to showTimeRange, which updates it at once,
 * so quick events build on each other. Plain left drags go to QChartView for its rubber band,
 * while panning and the right button are kept from it. Pointer moves also emit the time below the
 * pointer.
 */
#include "trends/TrendChartView.h"

#include "trends/TrendChart.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {
constexpr double kWheelZoomIn = 0.8;
constexpr double kKeyPanShare = 0.1;
constexpr qint64 kShortestSpanMs = 60 * 1000;
} // namespace

TrendChartView::TrendChartView(TrendChart *chart, QWidget *parent)
    : QChartView(chart, parent)
    , m_chart(chart)
{
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::RectangleRubberBand);
    // Moves must arrive without a pressed button too, or hovered would fire only during drags.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

// Maps view to scene to chart coordinates and turns the place across the plot into a time. With
// the plot's left edge at 50 and a width of 800, x = 250 is a share of 0.25, six hours into a
// shown day. Outside the plot it returns -1.
qint64 TrendChartView::timeAt(const QPointF &viewPos) const
{
    const QRectF area = m_chart->plotArea();
    const QPointF scenePos = mapToScene(viewPos.toPoint());
    const QPointF chartPos = m_chart->mapFromScene(scenePos);
    if (area.width() <= 0 || !area.contains(chartPos))
        return -1;
    const double share = (chartPos.x() - area.left()) / area.width();
    return m_chart->shownFrom() + qint64(share * double(m_chart->shownTo() - m_chart->shownFrom()));
}

// Keeps `at` at the same share of the plot's width. With 0 to 100 s shown, at = 25 s and factor
// 0.8, the span becomes 80 s and the range 5 to 85 s.
void TrendChartView::zoomTime(double factor, qint64 at)
{
    const qint64 from = m_chart->shownFrom(), to = m_chart->shownTo();
    // The span stops shrinking at one minute; zooming in further leaves it there.
    const qint64 span = std::max<qint64>(qint64(double(to - from) * factor), kShortestSpanMs);
    const double share = to > from ? double(at - from) / double(to - from) : 0.5;
    const qint64 newFrom = at - qint64(share * double(span));
    m_chart->showTimeRange(newFrom, newFrom + span);
}

void TrendChartView::panTime(double share)
{
    const qint64 shift = qint64(double(m_chart->shownTo() - m_chart->shownFrom()) * share);
    // Both ends move by the same shift, so the span stays exact. Nothing holds the range within
    // the full one.
    m_chart->showTimeRange(m_chart->shownFrom() + shift, m_chart->shownTo() + shift);
}

void TrendChartView::wheelEvent(QWheelEvent *event)
{
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) {
        event->accept();
        return;
    }
    qint64 at = timeAt(event->position());
    // Over the title or the axes there is no time to zoom around, so the middle of the range
    // serves.
    if (at < 0)
        at = (m_chart->shownFrom() + m_chart->shownTo()) / 2;
    // Only the direction counts, not the number of steps. The factors 0.8 and 1.25 undo each other
    // apart from rounding.
    zoomTime(steps > 0 ? kWheelZoomIn : 1 / kWheelZoomIn, at);
    event->accept();
}

void TrendChartView::mousePressEvent(QMouseEvent *event)
{
    const bool pan = event->button() == Qt::MiddleButton
                     || (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier));
    // Returns before the base class sees the press; otherwise a Ctrl drag would also open a rubber
    // band.
    if (pan) {
        m_panning = true;
        m_panLast = event->position();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    // The right button gives the whole range back instead of zooming out a step.
    if (event->button() == Qt::RightButton) {
        m_chart->resetZoom();
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void TrendChartView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_panning) {
        const double width = m_chart->plotArea().width();
        // The sign makes the curve follow the hand: 80 pixels to the right on a plot of 800 give
        // -0.1, a tenth of the range back in time.
        if (width > 0)
            panTime(-(event->position().x() - m_panLast.x()) / width);
        // Each move measures from the previous one, since the earlier distance is already in the
        // shown range.
        m_panLast = event->position();
        event->accept();
    } else {
        QChartView::mouseMoveEvent(event);
    }
    // Sent after the pan, so the time belongs to the range just set.
    Q_EMIT hovered(timeAt(event->position()));
}

void TrendChartView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class never saw the press that began the pan, so its release is kept back as well.
    if (m_panning) {
        m_panning = false;
        unsetCursor();
        event->accept();
        return;
    }
    // QChartView zooms out when the right button is released, which would undo the reset made on
    // the press.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

void TrendChartView::keyPressEvent(QKeyEvent *event)
{
    const qint64 middle = (m_chart->shownFrom() + m_chart->shownTo()) / 2;
    switch (event->key()) {
    case Qt::Key_Left:
        panTime(-kKeyPanShare);
        break;
    case Qt::Key_Right:
        panTime(kKeyPanShare);
        break;
    case Qt::Key_Plus:
        zoomTime(kWheelZoomIn, middle);
        break;
    case Qt::Key_Minus:
        zoomTime(1 / kWheelZoomIn, middle);
        break;
    case Qt::Key_Home:
        m_chart->resetZoom();
        break;
    default:
        QChartView::keyPressEvent(event);
        // Leaves without accepting here, so the base class decides whether the key travels on to
        // the parent.
        return;
    }
    event->accept();
}

void TrendChartView::leaveEvent(QEvent *event)
{
    // No further move arrives once the pointer is outside, so the -1 has to be sent from here.
    Q_EMIT hovered(-1);
    QChartView::leaveEvent(event);
}
