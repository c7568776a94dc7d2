/*
 * Works out which days a range choice covers, words the chart's title and exports rows as CSV.
 * writeCsv finds its first row by binary search, so the time column must be in ascending order.
 */
#include "measurements/TrendRange.h"

#include "measurements/TrendData.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace trends {

DayRange dayRange(RangeChoice choice, const QDate &today, const QDate &from, const QDate &to)
{
    switch (choice) {
    case RangeChoice::Today:
        return {today, today};
    case RangeChoice::Last7Days:
        // Today counts as one of the seven, hence six days back.
        return {today.addDays(-6), today};
    case RangeChoice::Last30Days:
        return {today.addDays(-29), today};
    case RangeChoice::Chosen:
        break;
    }
    return from <= to ? DayRange{from, to} : DayRange{to, from};
}

QString chartTitle(const QString &logFile, const DayRange &range)
{
    return QStringLiteral("%1, %2 to %3")
        .arg(QFileInfo(logFile).fileName(), range.from.toString(Qt::ISODate), range.to.toString(Qt::ISODate));
}

namespace {
void appendReading(QByteArray &line, double v)
{
    line += ',';
    // A fault leaves the field empty but keeps its comma, so the columns stay aligned:
    // "23.5,,12.1,error".
    if (!std::isnan(v))
        line += QByteArray::number(v, 'f', 1);
}
} // namespace

bool writeCsv(QIODevice &out, const TrendData &data, qint64 from, qint64 to)
{
    QByteArray text = "time,temp_c,rh_percent,emc_percent,state\n";
    const size_t first = size_t(std::lower_bound(data.time.begin(), data.time.end(), from) - data.time.begin());
    // The end is exclusive: a row stamped exactly `to` is left out.
    for (size_t row = first; row < data.size() && data.time[row] < to; ++row) {
        if (data.isGap(row))
            continue;
        text += QDateTime::fromMSecsSinceEpoch(data.time[row]).toString(Qt::ISODate).toLatin1();
        appendReading(text, data.temp[row]);
        appendReading(text, data.rh[row]);
        appendReading(text, data.emc[row]);
        const bool fault = std::isnan(data.temp[row]) || std::isnan(data.rh[row]) || std::isnan(data.emc[row]);
        text += fault ? ",error\n" : ",ok\n";
    }
    // A short write or -1 gives false. True means the device took the text; a buffering device may
    // still fail when flushed.
    return out.write(text) == text.size();
}

} // namespace trends
