#pragma once

#include <QDate>
#include <QIODevice>
#include <QString>
#include <QtGlobal>

struct TrendData;

namespace trends {

// The ranges the Trends window offers.
enum class RangeChoice { Today, Last7Days, Last30Days, Chosen };

struct DayRange {
    QDate from;
    QDate to;       // included
};

// The days a choice covers on `today`; Chosen takes from..to as given,
// swapped when they come the wrong way round.
DayRange dayRange(RangeChoice choice, const QDate &today, const QDate &from = {}, const QDate &to = {});

// "kiln.log, 2026-03-01 to 2026-03-07": what a plot of a range is titled.
QString chartTitle(const QString &logFile, const DayRange &range);

// Writes the rows with from <= time < to as CSV: a header line, then
// "yyyy-MM-ddThh:mm:ss,Temp,RH,EMC,state" with dot decimals; a probe fault
// is an empty field and makes the state "error" (else "ok"), so a logged
// fault stays in as a row; gap rows (days without a file) are left out.
// Returns false on a write error.
bool writeCsv(QIODevice &out, const TrendData &data, qint64 from, qint64 to);

} // namespace trends
