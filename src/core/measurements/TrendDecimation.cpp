#include "measurements/TrendDecimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trends {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Appends a gap marker unless the result already ends in one (or is empty:
// a leading gap draws nothing either way).
void addGap(std::vector<QPointF> &out, qint64 t)
{
    if (!out.empty() && !std::isnan(out.back().y()))
        out.emplace_back(double(t), kNaN);
}
} // namespace

std::vector<QPointF> decimate(const std::vector<qint64> &time, const std::vector<float> &value, qint64 from,
                              qint64 to, int columns)
{
    std::vector<QPointF> out;
    if (columns <= 0 || to <= from || time.empty())
        return out;
    const size_t first = size_t(std::lower_bound(time.begin(), time.end(), from) - time.begin());
    const size_t last = size_t(std::upper_bound(time.begin(), time.end(), to) - time.begin());

    const qint64 span = to - from;
    out.reserve(size_t(columns) * 2 + 16);

    size_t row = first;
    for (qint64 column = 0; column < columns && row < last; ++column) {
        // The rows of this pixel column, (t - from) * columns / span ==
        // column: their extremes and their last gap.
        const qint64 end = from + ((column + 1) * span + columns - 1) / columns;
        size_t minRow = last, maxRow = last, gapRow = last;
        for (; row < last && time[row] < end; ++row) {
            const double v = value[row];
            if (std::isnan(v)) {
                gapRow = row;
                continue;
            }
            if (minRow == last || v < value[minRow])
                minRow = row;
            if (maxRow == last || v > value[maxRow])
                maxRow = row;
        }
        const size_t picks[2] = {std::min(minRow, maxRow), std::max(minRow, maxRow)};
        const int count = minRow == last ? 0 : minRow == maxRow ? 1 : 2;
        bool gapDone = gapRow == last;
        for (int i = 0; i < count; ++i) {
            if (!gapDone && gapRow < picks[i]) {
                addGap(out, time[gapRow]);
                gapDone = true;
            }
            out.emplace_back(double(time[picks[i]]), value[picks[i]]);
        }
        if (!gapDone)
            addGap(out, time[gapRow]);
    }
    return out;
}

} // namespace trends
