#pragma once

#include <QPointF>
#include <QtGlobal>

#include <vector>

namespace trends {

// Reduces one reading column to what a plot `columns` pixels wide can show
// of the time range [from, to]: per pixel column the smallest and the
// largest reading, in the order they were logged, so every peak and dip
// survives. Never more than 2 x columns points to draw. Where the data has
// a gap (a NaN reading) the result holds a break, a point with a NaN y, at
// most one between two drawn points and never first.
std::vector<QPointF> decimate(const std::vector<qint64> &time, const std::vector<float> &value, qint64 from,
                              qint64 to, int columns);

} // namespace trends
