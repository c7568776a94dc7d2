/*
 * Starts clock reads and writes on the workbench; among failed reads, only an invalid reply is
 * reported here.
 */
#include "window/FormConfigZudured.h"

void TFormConfigZudured::ReadClockClick()
{
    const DeviceResult<QDateTime> time = Bench.readClock();
    if (!time && time.error().kind == DeviceFailure::InvalidReply)
        reportError(QStringLiteral("clock"), time.error().text);
}

void TFormConfigZudured::WritePCtimeClick()
{
    Bench.writeClock();
}
