/*
 * Joins the long time and the short date into one line.
 */
#include "device/DeviceClock.h"

#include "settings/DisplayFormats.h"

QString ClockText(const QDateTime &time)
{
    return QStringLiteral("Time: ") + formatLongTime(time.time()) + QStringLiteral("  Date: ")
           + formatShortDate(time.date());
}
