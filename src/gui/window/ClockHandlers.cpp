#include "device/DeviceClock.h"

#include "window/FormConfigZudured.h"
#include "common/UiServices.h"

#include <QLineEdit>

void TFormConfigZudured::ReadClockClick()
{
    DeviceOperation operation(Link);
    if (!operation)
        return;
    TransferError = true;
    if (!deviceAnswers())
        return;
    const DeviceResult<QDateTime> time = Session.readClock();
    if (time) {
        DeviceTime = *time;
        EditTime->setText(ClockText(DeviceTime));
        noteReadingGood(LinkStatus::Clock);
        TransferError = false;
    } else if (time.error().kind == DeviceFailure::InvalidReply) {
        operation.end();
        reportError(QStringLiteral("clock"), time.error().text);
    }
}

void TFormConfigZudured::WritePCtimeClick()
{
    DeviceOperation operation(Link);
    if (!operation)
        return;
    if (!deviceAnswers())
        return;
    const QDateTime now = CurrentPCTime();
    const DeviceStatus set = Session.setClock(now);
    if (set)
        AddStatusLine(QStringLiteral("Clock successfully set"));
    else if (set.error().kind == DeviceFailure::OutOfRange)
        AddStatusLine(QStringLiteral("PC year %1 is outside 2000..2099, clock not set !!!").arg(now.date().year()));
    else
        AddStatusLine(QStringLiteral("Error set clock !!!"));
}
