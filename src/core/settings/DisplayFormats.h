#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The process-wide date, time and number display settings: taken from the
// user's locale at start, and changed only where the tool says so (the
// measurement log switches the short date to dd.MM.yyyy).
struct DisplayFormats {
    QString shortDate;     // Qt date pattern
    QString longTime;      // Qt time pattern
    QChar decimalSeparator;

    // The locale's short date and long time patterns without time-zone
    // fields, and its decimal separator.
    static DisplayFormats fromLocale(const QLocale &locale);
};

// Taken from the system locale at the first use, early in start-up.
DisplayFormats &displayFormats();

QString formatShortDate(const QDate &date);
QString formatLongTime(const QTime &time);

// The exact decimal of value / 10^places (places 1..3): the digits of the
// integer with the separator `places` from the right and at least one
// digit before it, as the probe panels show readings.
QString formatFixedPoint(int value, int places, QChar separator);
