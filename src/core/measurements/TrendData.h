#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <vector>

// The logged climate as columns: one time stamp (local time, ms since the
// epoch) and three readings per row. The log writes one decimal, which a
// float holds well and in half the memory of a year of rows as doubles. A reading the device reported as a
// probe fault is NaN; a gap row (a missing day) has three NaN readings and
// its mark in gap, which tells it from a logged line of three faults. Lines
// are never drawn across either.
struct TrendData {
    std::vector<qint64> time;
    std::vector<float> temp;
    std::vector<float> rh;
    std::vector<float> emc;
    std::vector<bool> gap;
    int skipped = 0;             // damaged lines left out

    size_t size() const { return time.size(); }
    bool isGap(size_t row) const;
    void append(qint64 ms, float t, float h, float e);
    void appendGap(qint64 ms);
    void dropLast();
    void reserve(size_t rows);
};

namespace trends {

struct DayFile {
    QDate date;
    QString path;
};

// The daily files of the log named logFile (same naming rule as the log
// writes them) for every day from..to, both included, whether or not they
// exist.
std::vector<DayFile> dayFiles(const QString &logFile, const QDate &from, const QDate &to);

// Parses one daily file's bytes and appends its rows to data. The date line
// and the header may open the file; every other line must be
// "hh:nn:ss<TAB>Temp<TAB>RH<TAB>EMC" ending in LF or CR LF, each reading a
// number (dot or comma decimals) or "error". A damaged line (wrong field
// count, bad time or number, time before the previous line's, no line end
// at the end of the file) is skipped and counted in data.skipped. Rows
// before data's last time stamp count as out of order too.
void parseDay(const char *bytes, qint64 size, const QDate &date, TrendData &data);

// Reads the daily files of from..to; a day without a file or without one
// good line becomes a gap at its midnight.
TrendData loadRange(const QString &logFile, const QDate &from, const QDate &to);

// One reading as the log writes it ("23.5", "23,5", "  42", "error" = NaN).
// Returns false for anything else.
bool parseReading(const char *begin, const char *end, double &value);

// The local time of date at 00:00, in ms since the epoch.
qint64 dayStartMs(const QDate &date);

} // namespace trends
