#pragma once

#include <QChartView>

class TrendChart;

// The Trends plot on screen: a dragged rectangle zooms into it, the wheel
// zooms the time axis around the pointer, a drag with the middle button (or
// with Ctrl held) pans, the arrow keys pan, + and - zoom, Home resets.
// Reports the time under the pointer for the read-out.
class TrendChartView : public QChartView {
    Q_OBJECT

public:
    explicit TrendChartView(TrendChart *chart, QWidget *parent = nullptr);

    // Zooms the time axis by factor (< 1 in, > 1 out) around time `at`.
    void zoomTime(double factor, qint64 at);
    // Moves the shown time range by a share of its width (negative: back).
    void panTime(double share);

Q_SIGNALS:
    // The time under the pointer, or -1 when the pointer left the plot.
    void hovered(qint64 ms);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    qint64 timeAt(const QPointF &viewPos) const;

    TrendChart *m_chart;
    bool m_panning = false;
    QPointF m_panLast;
};
