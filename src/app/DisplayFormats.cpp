#include "app/DisplayFormats.h"

#include <QLocale>

namespace {
// The locale's patterns may name the time zone ("t"); the tool shows local
// wall-clock time only, so those fields and the blanks before them go.
QString withoutTimeZone(const QString &pattern)
{
    QString result;
    bool quoted = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t')) {
            result += c;
            continue;
        }
        while (result.endsWith(QLatin1Char(' ')))
            result.chop(1);
    }
    return result.trimmed();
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
