#include "app/DisplayFormats.h"

#include <QLocale>

DisplayFormats DisplayFormats::fromSystemLocale()
{
    const QLocale locale = QLocale::system();
    DisplayFormats formats;
    formats.shortDate = locale.dateFormat(QLocale::ShortFormat);
    formats.longTime = locale.timeFormat(QLocale::LongFormat);
    formats.decimalSeparator = locale.decimalPoint().isEmpty() ? QChar('.') : locale.decimalPoint().at(0);
    return formats;
}

DisplayFormats &displayFormats()
{
    static DisplayFormats formats = DisplayFormats::fromSystemLocale();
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
