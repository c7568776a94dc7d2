/*
 * Draws three readings as line series over one time axis, from rows that the caller keeps. A
 * change of the time range, by showTimeRange or by the axis itself, ends in takeAxisRange, which
 * stores the range, picks labels and ticks and queues one redraw. That redraw decimates each
 * reading to the plot's width and cuts it at NaN points into pooled series. The value axes move
 * separately, through fitValueAxes. The free functions below choose scales and labels and write
 * the scene to a picture.
 */
#include "trends/TrendChart.h"

#include "measurements/TrendData.h"
#include "measurements/TrendDecimation.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {
constexpr qint64 kMsPerDay = 24LL * 3600 * 1000;
constexpr int kFallbackColumns = 800;
const char *const kNames[TrendChart::kReadings] = {"Temp", "RH", "EMC"};
const QColor kColors[TrendChart::kReadings] = {QColor(0xc0, 0x39, 0x2b), QColor(0x24, 0x71, 0xa3),
                                               QColor(0x1e, 0x84, 0x49)};

// Ticks at whole days when whole days are shown, else a fixed number.
int timeTicks(qint64 span)
{
    // A day of 23 or 25 hours, as when the clocks change, is no multiple of 24 hours and takes the
    // fixed count.
    if (span % kMsPerDay != 0)
        return 7;
    const qint64 days = span / kMsPerDay;
    // Nine ticks cut a single day into eight parts of three hours.
    if (days == 1)
        return 9;
    // Finds the smallest whole-day step that divides the range evenly into at most ten parts. 7
    // days give step 1 and 8 ticks; 30 days fail at steps 1 and 2 and give step 3 and 11 ticks; 31
    // days divide only by 31 and keep just the two end ticks.
    for (qint64 step = 1; step <= days; ++step)
        if (days % step == 0 && days / step <= 10)
            return int(days / step) + 1;
    return 7;
}

void applyScale(QValueAxis *axis, const trends::ValueScale &scale)
{
    axis->setRange(scale.first, scale.first + scale.steps * scale.step);
    // Both ends carry a tick, hence one more than the steps: first 18, step 2 and 5 steps give 18
    // to 28 with 6 ticks.
    axis->setTickCount(scale.steps + 1);
    axis->setLabelFormat(QStringLiteral("%.") + QString::number(scale.decimals) + QLatin1Char('f'));
}
} // namespace

TrendChart::TrendChart(QGraphicsItem *parent)
    : QChart(parent)
    , m_timeAxis(new QDateTimeAxis)
    , m_tempAxis(new QValueAxis)
    , m_percentAxis(new QValueAxis)
{
    m_tempAxis->setTitleText(QStringLiteral("Temp (°C)"));
    m_percentAxis->setTitleText(QStringLiteral("RH, EMC (%)"));
    m_tempAxis->setLinePenColor(kColors[Temp]);
    m_tempAxis->setTitleBrush(kColors[Temp]);
    // The axes must belong to the chart before segment() runs below, because a series can only be
    // attached to an axis of its own chart.
    addAxis(m_timeAxis, Qt::AlignBottom);
    addAxis(m_tempAxis, Qt::AlignLeft);
    addAxis(m_percentAxis, Qt::AlignRight);
    for (int r = 0; r < kReadings; ++r)
        segment(Reading(r), 0);
    legend()->setAlignment(Qt::AlignTop);
    setMargins(QMargins(4, 4, 4, 4));
    // Catches ranges that the chart sets by itself, such as a rubber band zoom, so they get the
    // same labels and redraw as showTimeRange.
    connect(m_timeAxis, &QDateTimeAxis::rangeChanged, this, [this] { takeAxisRange(); });
    // Layout passes report the plot area more than once; only a new width
    // needs the data decimated again.
    connect(this, &QChart::plotAreaChanged, this, [this](const QRectF &area) {
        if (int(area.width()) != m_columns)
            scheduleRedraw();
        placeEmptyText();
    });
    m_emptyText = new QGraphicsSimpleTextItem(this);
    QFont font = m_emptyText->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    m_emptyText->setFont(font);
    m_emptyText->setBrush(QColor(0x50, 0x50, 0x50));
    m_emptyText->setZValue(10);
    m_emptyText->hide();
}

void TrendChart::setEmptyText(const QString &text)
{
    m_emptyText->setText(text);
    m_emptyText->setVisible(!text.isEmpty());
    placeEmptyText();
}

QString TrendChart::emptyText() const
{
    // Visibility decides, not the stored text, so this is also empty while the chart itself is
    // hidden.
    return m_emptyText->isVisible() ? m_emptyText->text() : QString();
}

void TrendChart::placeEmptyText()
{
    const QRectF text = m_emptyText->boundingRect();
    // The text is a child of the chart, so its position and plotArea() share the same coordinates.
    m_emptyText->setPos(plotArea().center() - QPointF(text.width() / 2, text.height() / 2));
}

// Returns the series for one run of points, creating those up to index on first use. The chart
// owns the series; the pool only points at them and never shrinks, so later drawings use them
// again.
QLineSeries *TrendChart::segment(Reading reading, size_t index)
{
    std::vector<QLineSeries *> &pool = m_segments[reading];
    while (pool.size() <= index) {
        auto *series = new QLineSeries;
        series->setName(QLatin1String(kNames[reading]));
        QPen pen(kColors[reading]);
        pen.setWidthF(1.5);
        series->setPen(pen);
        // Joining the chart comes first: attachAxis and the legend markers used below both depend
        // on it.
        addSeries(series);
        series->attachAxis(m_timeAxis);
        series->attachAxis(reading == Temp ? m_tempAxis : m_percentAxis);
        // A segment born while its reading is switched off has to start hidden, or a redraw would
        // bring part of the line back.
        series->setVisible(m_visible[reading]);
        // The legend names each reading once, by its first segment.
        if (!pool.empty())
            for (QLegendMarker *marker : legend()->markers(series))
                marker->setVisible(false);
        pool.push_back(series);
    }
    return pool[index];
}

void TrendChart::setData(const TrendData *data, qint64 from, qint64 to)
{
    m_data = data;
    m_fullFrom = from;
    // At least one millisecond keeps the range from being empty, even when to is not after from.
    m_fullTo = std::max(to, from + 1);
    resetZoom();
}

void TrendChart::resetZoom()
{
    showTimeRange(m_fullFrom, m_fullTo);
    fitValueAxes();
}

void TrendChart::showTimeRange(qint64 from, qint64 to)
{
    // The flag mutes the rangeChanged handler during setRange, and takeAxisRange is then called by
    // hand. That call is needed because an unchanged range emits no signal, yet setData may have
    // brought new rows for the same range.
    m_settingRange = true;
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(std::max(to, from + 1)));
    m_settingRange = false;
    takeAxisRange();
}

void TrendChart::takeAxisRange()
{
    if (m_settingRange)
        return;
    // Reads the range back from the axis, so that shownFrom and shownTo match it whoever set it.
    m_shownFrom = m_timeAxis->min().toMSecsSinceEpoch();
    m_shownTo = m_timeAxis->max().toMSecsSinceEpoch();
    m_timeAxis->setFormat(trends::timeLabelFormat(m_shownFrom, m_shownTo));
    m_timeAxis->setTickCount(timeTicks(m_shownTo - m_shownFrom));
    scheduleRedraw();
}

void TrendChart::scheduleRedraw()
{
    // New axis ranges make the chart lay itself out again in a posted
    // event, which may change the plot's width; drawing once after that
    // saves decimating a large range twice.
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct call of redraw() in the meantime clears the flag, and the posted call then
            // has nothing left to do.
            if (m_redrawPending)
                redraw();
        },
        Qt::QueuedConnection);
}

void TrendChart::redraw()
{
    m_redrawPending = false;
    if (!m_data)
        return;
    const int width = int(plotArea().width());
    // Keeps the measured width even when it is 0 and the fallback is used, so the first real width
    // differs from it and schedules a new drawing.
    m_columns = width;
    const int columns = width > 0 ? width : kFallbackColumns;
    const std::vector<float> *columnsOf[kReadings] = {&m_data->temp, &m_data->rh, &m_data->emc};
    for (int r = 0; r < kReadings; ++r) {
        const std::vector<QPointF> points = trends::decimate(m_data->time, *columnsOf[r], m_shownFrom, m_shownTo, columns);
        // Cut at every break into segments of their own.
        size_t used = 0;
        QList<QPointF> run;
        // Moves the collected run into the next segment. Points a, b, NaN, c fill segment 0 with a
        // and b and segment 1 with c; a leading or repeated NaN finds an empty run and uses up no
        // segment.
        const auto flush = [&] {
            if (run.isEmpty())
                return;
            segment(Reading(r), used++)->replace(run);
            run.clear();
        };
        for (const QPointF &p : points) {
            if (std::isnan(p.y()))
                flush();
            else
                run.append(p);
        }
        flush();
        // Segments left over from a drawing with more breaks are emptied but stay in the pool;
        // otherwise their old lines would remain on the plot.
        for (size_t i = used; i < m_segments[r].size(); ++i)
            if (m_segments[r][i]->count() > 0)
                m_segments[r][i]->clear();
    }
}

void TrendChart::fitValueAxes()
{
    // The drawn points keep every pixel column's extremes, so the rows of
    // the shown range give the same bounds, without waiting for the drawing.
    double low[2] = {INFINITY, INFINITY}, high[2] = {-INFINITY, -INFINITY};
    if (m_data) {
        const auto &time = m_data->time;
        // Both searches need the times in ascending order. Together they take in rows exactly at
        // either end of the shown range.
        const size_t first = size_t(std::lower_bound(time.begin(), time.end(), m_shownFrom) - time.begin());
        const size_t last = size_t(std::upper_bound(time.begin(), time.end(), m_shownTo) - time.begin());
        const std::vector<float> *columnsOf[kReadings] = {&m_data->temp, &m_data->rh, &m_data->emc};
        for (int r = 0; r < kReadings; ++r) {
            if (!m_visible[r])
                continue;
            // RH and EMC share one pair of bounds, since both are drawn against the percent axis.
            const int axis = r == Temp ? 0 : 1;
            const std::vector<float> &values = *columnsOf[r];
            // A NaN compares false both ways and so drops out.
            for (size_t i = first; i < last; ++i) {
                if (values[i] < low[axis])
                    low[axis] = values[i];
                if (values[i] > high[axis])
                    high[axis] = values[i];
            }
        }
    }
    // Without a single number low stays above high, and fixed scales step in: 0 to 50 for Temp, 0
    // to 100 for percent.
    applyScale(m_tempAxis, low[0] <= high[0] ? trends::niceScale(low[0], high[0], false) : trends::ValueScale{0, 10, 5, 0});
    applyScale(m_percentAxis,
               low[1] <= high[1] ? trends::niceScale(low[1], high[1], true) : trends::ValueScale{0, 20, 5, 0});
}

void TrendChart::setReadingVisible(Reading reading, bool visible)
{
    // Stored as well as applied, because segments created later take their visibility from here.
    // The value axes keep their scale until the next fit.
    m_visible[reading] = visible;
    for (QLineSeries *series : m_segments[reading])
        series->setVisible(visible);
    // Hiding a series shows its legend marker again; the first one speaks
    // for all.
    for (size_t i = 1; i < m_segments[reading].size(); ++i)
        for (QLegendMarker *marker : legend()->markers(m_segments[reading][i]))
            marker->setVisible(false);
}

int TrendChart::drawnPoints(Reading reading) const
{
    // Counts decimated points, hidden readings included; while a redraw is pending it still tells
    // of the previous drawing.
    int n = 0;
    for (const QLineSeries *series : m_segments[reading])
        n += series->count();
    return n;
}

namespace trends {

// Tries steps 1, 2, 2.5, 5, 10 and so on until at most seven cover the widened range. For 20 to 30
// the margin gives 19.5 to 30.5: step 1 needs 12 steps, step 2 starts at 18 and needs 7, so the
// axis runs from 18 to 32.
ValueScale niceScale(double low, double high, bool nonNegative)
{
    constexpr int kMostSteps = 7;
    // The floor of 0.5 gives a constant reading some height too.
    const double margin = std::max((high - low) * 0.05, 0.5);
    low -= margin;
    high += margin;
    if (nonNegative)
        low = std::max(low, 0.0);
    for (double unit = 1;; unit *= 10)
        for (double step : {unit, 2 * unit, 2.5 * unit, 5 * unit}) {
            const double first = std::floor(low / step) * step;
            // At least one step remains even if the clamp to zero has lifted low above high.
            const int steps = std::max(1, int(std::ceil((high - first) / step)));
            if (steps <= kMostSteps)
                // 2.5 and its tenths need one decimal more than the unit.
                return {first, step, steps, step == 2.5 ? 1 : 0};
        }
}

QString timeLabelFormat(qint64 from, qint64 to)
{
    const qint64 span = to - from;
    // The last instant shown, so that a range ending at midnight of
    // 1 January stays within its year.
    const bool years = QDateTime::fromMSecsSinceEpoch(from).date().year()
                       != QDateTime::fromMSecsSinceEpoch(std::max(from, to - 1)).date().year();
    // The extra hour lets a 25-hour day count as one day. This test comes before the whole-day
    // one, which would otherwise label a single day with dates alone.
    if (span <= kMsPerDay + 3600 * 1000)
        return years ? QStringLiteral("dd.MM.yyyy HH:mm") : QStringLiteral("HH:mm");
    if (span % kMsPerDay == 0)
        return years ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("dd.MM.");
    if (span <= 8 * kMsPerDay)
        return years ? QStringLiteral("dd.MM.yyyy HH:mm") : QStringLiteral("dd.MM. HH:mm");
    return QStringLiteral("dd.MM.yyyy");
}

bool writePicture(QGraphicsScene &scene, const QRectF &source, const QSize &size, const QString &path,
                  QString &error)
{
    const QRectF target(QPointF(0, 0), QSizeF(size));
    if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(size);
        svg.setViewBox(target);
        svg.setTitle(QStringLiteral("Trends"));
        QPainter painter;
        if (!painter.begin(&svg)) {
            error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
        scene.render(&painter, target, source);
        // The generator writes its document when painting ends, so the file can only be checked
        // after this.
        painter.end();
        if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
            error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
        return true;
    }
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the background must be filled before the scene is
    // drawn.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, target, source);
    painter.end();
    if (!image.save(path)) {
        error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

} // namespace trends
