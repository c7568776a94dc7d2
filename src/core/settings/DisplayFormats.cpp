#include "settings/DisplayFormats.h"

#include <QLocale>

namespace {
bool isFieldSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char(',');
}

// The locale's patterns may name the time zone ("t"); the tool shows local
// wall-clock time only, so those fields go with the blanks and commas that
// set them apart ("h:mm:ss AP, t" becomes "h:mm:ss AP").
QString withoutTimeZone(const QString &pattern)
{
    QString result;
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t')) {
            result += c;
            continue;
        }
        while (!result.isEmpty() && isFieldSeparator(result.back()))
            result.chop(1);
    }
    while (!result.isEmpty() && isFieldSeparator(result.front()))
        result.remove(0, 1);
    return result;
}
} // namespace

DisplayFormats DisplayFormats::fromLocale(const QLocale &locale)
{
    DisplayFormats formats;
    formats.shortDate = withoutTimeZone(locale.dateFormat(QLocale::ShortFormat));
    formats.longTime = withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    formats.decimalSeparator = locale.decimalPoint().isEmpty() ? QChar('.') : locale.decimalPoint().at(0);
    return formats;
}

DisplayFormats &displayFormats()
{
    static DisplayFormats formats = DisplayFormats::fromLocale(QLocale::system());
    return formats;
}

QString formatShortDate(const QDate &date)
{
    return QLocale::c().toString(date, displayFormats().shortDate);
}

QString formatLongTime(const QTime &time)
{
    return QLocale::c().toString(time, displayFormats().longTime);
}

QString formatFixedPoint(int value, int places, QChar separator)
{
    const int magnitude = value < 0 ? -value : value;
    QString digits = QString::number(magnitude).rightJustified(places + 1, QLatin1Char('0'));
    digits.insert(digits.size() - places, separator);
    return value < 0 ? QLatin1Char('-') + digits : digits;
}
