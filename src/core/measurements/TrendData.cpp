/*
 * Turns the daily log files into columns of readings ordered by time. loadRange lists the days in
 * ascending order, reads each file into one buffer and has parseDay split it into lines and append
 * the good ones; a day that adds no row is marked as a gap. The five vectors are parallel, so
 * whatever adds or removes a row must touch them all. Stamps never go back within a load, which
 * lets readers of the columns use binary search.
 */
#include "measurements/TrendData.h"

#include "measurements/MeasurementLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr qint64 kMsPerSecond = 1000;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "hh:nn:ss" -> seconds since midnight, or -1.
int parseTime(const char *begin, const char *end)
{
    // The length is tested first, as the fixed indexes below rely on it. "09:05:07" gives (9 * 60
    // + 5) * 60 + 7 = 32707.
    if (end - begin != 8 || begin[2] != ':' || begin[5] != ':')
        return -1;
    for (int i : {0, 1, 3, 4, 6, 7})
        if (!isDigit(begin[i]))
            return -1;
    const int h = (begin[0] - '0') * 10 + (begin[1] - '0');
    const int m = (begin[3] - '0') * 10 + (begin[4] - '0');
    const int s = (begin[6] - '0') * 10 + (begin[7] - '0');
    if (h > 23 || m > 59 || s > 59)
        return -1;
    return (h * 60 + m) * 60 + s;
}

bool startsWith(const char *begin, const char *end, const char *text)
{
    const size_t n = std::strlen(text);
    return size_t(end - begin) >= n && std::memcmp(begin, text, n) == 0;
}

// The two lines a new daily file opens with.
bool isDateLine(const char *begin, const char *end)
{
    // Checks the shape only: 99.99.9999 passes too. The day of the rows comes from parseDay's
    // caller, not from this line.
    if (end - begin != 10 || begin[2] != '.' || begin[5] != '.')
        return false;
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!isDigit(begin[i]))
            return false;
    return true;
}

bool isHeaderLine(const char *begin, const char *end)
{
    while (begin < end && *begin == ' ')
        ++begin;
    return startsWith(begin, end, "Time\t");
}

// Local time of a clock time on a day whose offset from UTC is known not to
// change during the day, or the slow way through the time zone rules.
struct DayClock {
    qint64 start = 0;
    bool uniform = true;
    QDate date;

    explicit DayClock(const QDate &d) : date(d)
    {
        const QDateTime midnight(d, QTime(0, 0));
        const QDateTime nextMidnight(d.addDays(1), QTime(0, 0));
        start = midnight.toMSecsSinceEpoch();
        // Equal offsets at both midnights let at() simply add seconds. When clocks go forward
        // during the night, 12:00 is only 11 hours after midnight and the sum would be an hour
        // late, so such days go through the zone rules.
        uniform = midnight.offsetFromUtc() == nextMidnight.offsetFromUtc();
    }
    qint64 at(int seconds) const
    {
        if (uniform)
            return start + seconds * kMsPerSecond;
        return QDateTime(date, QTime(0, 0).addSecs(seconds)).toMSecsSinceEpoch();
    }
};
} // namespace

bool TrendData::isGap(size_t row) const
{
    return gap[row];
}

void TrendData::append(qint64 ms, float t, float h, float e)
{
    time.push_back(ms);
    temp.push_back(t);
    rh.push_back(h);
    emc.push_back(e);
    gap.push_back(false);
}

void TrendData::appendGap(qint64 ms)
{
    append(ms, kNaN, kNaN, kNaN);
    // append() has just marked the row as a logged one.
    gap.back() = true;
}

void TrendData::reserve(size_t rows)
{
    time.reserve(rows);
    temp.reserve(rows);
    rh.reserve(rows);
    emc.reserve(rows);
    gap.reserve(rows);
}

void TrendData::dropLast()
{
    // The data must hold a row: pop_back on an empty vector is undefined.
    time.pop_back();
    temp.pop_back();
    rh.pop_back();
    emc.pop_back();
    gap.pop_back();
}

namespace trends {

qint64 dayStartMs(const QDate &date)
{
    return QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch();
}

std::vector<DayFile> dayFiles(const QString &logFile, const QDate &from, const QDate &to)
{
    std::vector<DayFile> files;
    if (!from.isValid() || !to.isValid())
        return files;
    for (QDate d = from; d <= to; d = d.addDays(1))
        files.push_back({d, dailyLogFileName(logFile, d)});
    return files;
}

bool parseReading(const char *begin, const char *end, double &value)
{
    // Whole-number captions are right-aligned with blanks.
    while (begin < end && *begin == ' ')
        ++begin;
    while (end > begin && end[-1] == ' ')
        --end;
    if (end - begin == 5 && std::memcmp(begin, "error", 5) == 0) {
        value = kNaN;
        return true;
    }
    const char *p = begin;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    // Readings are small numbers with a few decimals; more digits than that
    // is not a reading.
    constexpr int kMaxDigits = 15;
    int digits = 0;
    qint64 mantissa = 0;
    int decimals = 0;
    bool point = false;
    for (; p < end; ++p) {
        if (isDigit(*p)) {
            // Fifteen digits stay below 2^53, so the mantissa converts to double exactly, and
            // decimals cannot pass the last index of kScale. Leading zeros count as digits too.
            if (++digits > kMaxDigits)
                return false;
            mantissa = mantissa * 10 + (*p - '0');
            decimals += point;
        } else if ((*p == '.' || *p == ',') && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // Refuses a blank field, a lone sign or a lone point; "5." and ".5" are accepted.
    if (digits == 0)
        return false;
    static const double kScale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Dividing once by an exact power of ten rounds only once: "23,5" becomes 235 / 10, where
    // adding up tenths would gather error.
    value = double(mantissa) / kScale[decimals];
    if (negative)
        value = -value;
    return true;
}

void parseDay(const char *bytes, qint64 size, const QDate &date, TrendData &data)
{
    const DayClock clock(date);
    const char *p = bytes;
    const char *const end = bytes + size;
    // Carries the order over from the previous file, gap rows included. With no rows yet, the
    // minimum lets the first good line through.
    qint64 last = data.time.empty() ? std::numeric_limits<qint64>::min() : data.time.back();
    int lineNumber = 0;
    while (p < end) {
        const char *lineEnd = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const bool complete = lineEnd != nullptr;
        if (!complete)
            lineEnd = end;
        const char *next = complete ? lineEnd + 1 : end;
        const char *stop = lineEnd;
        if (stop > p && stop[-1] == '\r')
            --stop;
        ++lineNumber;
        const char *line = p;
        // Moves on before the checks, so that each continue below goes to the next line.
        p = next;

        // Tested before the missing line end, so a file holding nothing but a cut-off header
        // counts no damage. From the third line on, a header is a damaged line.
        if (lineNumber <= 2 && (isDateLine(line, stop) || isHeaderLine(line, stop)))
            continue;
        // The log writes a whole line at once; one without its end is cut off.
        if (!complete) {
            ++data.skipped;
            continue;
        }
        if (line == stop)
            continue;
        // One field more than a good line has: the scan stops at the fourth tab, which is enough
        // to tell that there are too many.
        const char *fields[5];
        const char *fieldEnds[4];
        int count = 0;
        fields[0] = line;
        for (const char *c = line; c < stop && count < 4; ++c)
            if (*c == '\t') {
                fieldEnds[count] = c;
                fields[++count] = c + 1;
            }
        if (count != 3) {
            ++data.skipped;
            continue;
        }
        fieldEnds[3] = stop;
        const int seconds = parseTime(fields[0], fieldEnds[0]);
        double values[3];
        bool ok = seconds >= 0;
        for (int i = 0; ok && i < 3; ++i)
            ok = parseReading(fields[i + 1], fieldEnds[i + 1], values[i]);
        if (!ok) {
            ++data.skipped;
            continue;
        }
        const qint64 ms = clock.at(seconds);
        // Equal stamps are kept; only a step back is refused.
        if (ms < last) {
            ++data.skipped;
            continue;
        }
        last = ms;
        data.append(ms, float(values[0]), float(values[1]), float(values[2]));
    }
}

TrendData loadRange(const QString &logFile, const QDate &from, const QDate &to)
{
    const std::vector<DayFile> files = dayFiles(logFile, from, to);
    // Room for all rows at once: a data line is at least 16 bytes.
    constexpr qint64 kShortestLine = 16;
    qint64 total = 0;
    for (const DayFile &day : files)
        total += std::max<qint64>(QFileInfo(day.path).size(), 0);
    TrendData data;
    // Sets capacity only, with one extra row per day for a possible gap; the vectors still grow if
    // more rows come.
    data.reserve(size_t(total / kShortestLine) + files.size());
    // One buffer for all files: reading beats mapping here, as unmapping
    // each file costs more than the copy.
    QByteArray buffer;
    for (const DayFile &day : files) {
        const size_t before = data.size();
        QFile file(day.path);
        if (file.open(QIODevice::ReadOnly)) {
            const qint64 size = file.size();
            // The buffer never shrinks and may hold the tail of a longer earlier file, so only the
            // `got` bytes just read are parsed.
            if (size > buffer.size())
                buffer.resize(size);
            const qint64 got = size > 0 ? file.read(buffer.data(), size) : 0;
            if (got > 0)
                parseDay(buffer.constData(), got, day.date, data);
        }
        // Covers a missing file, one that cannot be opened and one without a good line alike.
        if (data.size() == before) {
            const qint64 midnight = dayStartMs(day.date);
            // A gap must not break the time order either, so it is left out if a later row is
            // already there.
            if (data.time.empty() || data.time.back() <= midnight)
                data.appendGap(midnight);
        }
    }
    return data;
}

} // namespace trends
