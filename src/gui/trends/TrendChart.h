#pragma once

#include <QChart>

#include <array>
#include <vector>

class QDateTimeAxis;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QValueAxis;
struct TrendData;

// The plot of the logged climate: Temp on the left axis (°C), RH and EMC on
// the right (%), time along the bottom. It draws the rows of a TrendData it
// does not own, decimated to the plot's width for whatever time range is
// shown, and draws a new line segment after every gap.
class TrendChart : public QChart {
    Q_OBJECT

public:
    enum Reading { Temp, RH, EMC };
    static constexpr int kReadings = 3;

    explicit TrendChart(QGraphicsItem *parent = nullptr);

    // The data to draw (kept by the caller for the chart's life) and the
    // whole time range it covers; shows all of it.
    void setData(const TrendData *data, qint64 from, qint64 to);
    // Shows the whole range again with the value axes fitted to it.
    void resetZoom();
    // Shows the time range [from, to]; the value axes stay.
    void showTimeRange(qint64 from, qint64 to);
    // Draws the data again at once (after rows were added); range changes
    // draw it in a posted event.
    void redraw();
    // Fits the value axes to what is drawn.
    void fitValueAxes();
    void setReadingVisible(Reading reading, bool visible);
    // A message in the middle of the plot (none when empty).
    void setEmptyText(const QString &text);
    QString emptyText() const;

    qint64 shownFrom() const { return m_shownFrom; }
    qint64 shownTo() const { return m_shownTo; }
    qint64 fullFrom() const { return m_fullFrom; }
    qint64 fullTo() const { return m_fullTo; }
    // The number of points drawn for a reading, all segments together.
    int drawnPoints(Reading reading) const;
    QDateTimeAxis *timeAxis() const { return m_timeAxis; }

private:
    void takeAxisRange();
    void scheduleRedraw();
    QLineSeries *segment(Reading reading, size_t index);
    void placeEmptyText();

    const TrendData *m_data = nullptr;
    QDateTimeAxis *m_timeAxis;
    QValueAxis *m_tempAxis;
    QValueAxis *m_percentAxis;
    std::array<std::vector<QLineSeries *>, kReadings> m_segments;
    std::array<bool, kReadings> m_visible{{true, true, true}};
    qint64 m_fullFrom = 0, m_fullTo = 1, m_shownFrom = 0, m_shownTo = 1;
    bool m_settingRange = false;
    int m_columns = -1;          // plot width the series were decimated for
    bool m_redrawPending = false;
    QGraphicsSimpleTextItem *m_emptyText = nullptr;
};

namespace trends {

// A value axis of at most seven steps of a round size (1, 2, 2.5 or 5
// times a power of ten) that holds low..high with a little room; readings
// that cannot be negative keep it at zero or above. Its labels show
// `decimals` places, so every tick reads as its exact value.
struct ValueScale {
    double first;
    double step;
    int steps;
    int decimals;
};
ValueScale niceScale(double low, double high, bool nonNegative);

// The time axis's label format for the shown range: the year appears
// whenever the range reaches into another year.
QString timeLabelFormat(qint64 from, qint64 to);

// Renders the source rectangle of scene into a picture file of the given
// size: SVG when the name ends in .svg, otherwise by the name's image
// format (PNG). On failure returns false with the reason in error.
bool writePicture(QGraphicsScene &scene, const QRectF &source, const QSize &size, const QString &path,
                  QString &error);

} // namespace trends
