/*
 * Shows the device clock in the configuration form and sets it from the PC's time. Both handlers
 * open a device operation, wait for the device, then exchange one BCD field per request, in the
 * order of ClockField, stopping at the first failure. Once BeginDeviceOperation has succeeded,
 * each path must reach EndDeviceOperation.
 */
#include "device/DeviceClock.h"

#include "app/DisplayFormats.h"
#include "ui/FormConfigZudured.h"
#include "ui/UiServices.h"

#include <QLineEdit>

namespace {
// Clock fields by request index.
enum ClockField : uint8_t { kHour, kMinute, kDayOfWeek, kDay, kMonth, kYear, kFieldCount };
constexpr int kFirstYear = 2000;
constexpr int kLastYear = 2099;
} // namespace

QString ClockText(const QDateTime &time)
{
    return QStringLiteral("Time: ") + formatLongTime(time.time()) + QStringLiteral("  Date: ")
           + formatShortDate(time.date());
}

void TFormConfigZudured::ReadClockClick()
{
    if (!Link.BeginDeviceOperation())
        return;
    // Assumed failed until a complete and valid time has been read; the early exits then need no
    // handling of their own.
    TransferError = true;
    bool invalid = false;
    if (!Link.WaitForDevice()) {
        AddStatusLine(QStringLiteral("Detect device error !!!"));
    } else {
        uint8_t fields[kFieldCount] = {};
        bool complete = true;
        // The index is both the request's field number and the place in the array, so the enum's
        // order is part of the protocol.
        for (uint8_t index = 0; index < kFieldCount && complete; ++index) {
            uint16_t value = 0;
            complete = Link.ExchangeShort(CommSetup.ComTimePC, index, value, Link.ShortReplyLength(), 0, false);
            fields[index] = uint8_t(value);
        }
        if (complete) {
            // The device holds no seconds for the tool; the day of week is not needed.
            const QDate date(kFirstYear + BcdToByte(fields[kYear]), BcdToByte(fields[kMonth]), BcdToByte(fields[kDay]));
            const QTime time(BcdToByte(fields[kHour]), BcdToByte(fields[kMinute]), 0);
            // Catches replies that arrived but make no date, such as month 13 or 30 February; the
            // previous DeviceTime and the text in the form then stay.
            invalid = !date.isValid() || !time.isValid();
            if (!invalid) {
                DeviceTime = QDateTime(date, time);
                EditTime->setText(ClockText(DeviceTime));
                TransferError = false;
            }
        }
    }
    // The operation is ended before the message is shown, which is why the finding is kept in a
    // flag.
    Link.EndDeviceOperation();
    if (invalid)
        ui().showError(QStringLiteral("The device returned an invalid date and time."));
}

void TFormConfigZudured::WritePCtimeClick()
{
    if (!Link.BeginDeviceOperation())
        return;
    if (!Link.WaitForDevice()) {
        AddStatusLine(QStringLiteral("Detect device error !!!"));
        Link.EndDeviceOperation();
        return;
    }
    // Read after the wait, so that waiting does not make it stale, and only once, so that all
    // fields belong to the same moment.
    const QDateTime now = CurrentPCTime();
    const int year = now.date().year();
    // The device keeps the year within 2000..2099 only; another year would
    // be set as a wrong one.
    if (year < kFirstYear || year > kLastYear) {
        AddStatusLine(QStringLiteral("PC year %1 is outside 2000..2099, clock not set !!!").arg(year));
        Link.EndDeviceOperation();
        return;
    }
    // The order must match ClockField. The year goes as an offset, 2026 as 26, and Qt counts the
    // day of week from 1 for Monday to 7 for Sunday. Seconds are not sent.
    const int values[kFieldCount] = {now.time().hour(), now.time().minute(), now.date().dayOfWeek(),
                                     now.date().day(), now.date().month(), year - kFirstYear};
    bool ok = true;
    // The fields go out one by one, so a failure partway means the earlier ones have already been
    // sent.
    for (uint8_t index = 0; index < kFieldCount && ok; ++index) {
        const uint16_t bcd = ByteToBcd(uint8_t(values[index]));
        uint16_t value = bcd;
        ok = Link.ExchangeShort(CommSetup.ComTimePC, index, value, Link.ShortReplyLength(), bcd, true);
    }
    AddStatusLine(ok ? QStringLiteral("Clock successfully set") : QStringLiteral("Error set clock !!!"));
    Link.EndDeviceOperation();
}
