#pragma once

#include <QDateTime>
#include <QString>

// The process-wide date, time and number display settings: taken from the
// user's locale at start, and changed only where the tool says so (the
// measurement log switches the short date to dd.MM.yyyy).
struct DisplayFormats {
    QString shortDate;     // Qt date pattern
    QString longTime;      // Qt time pattern
    QChar decimalSeparator;

    static DisplayFormats fromSystemLocale();
};

DisplayFormats &displayFormats();

QString formatShortDate(const QDate &date);
QString formatLongTime(const QTime &time);
