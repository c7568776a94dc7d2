/*
 * Reads or sets a display's clock. makeClockCommand checks the words and returns a command object,
 * whose run() then works on the device it is given; both commands print through printClock, as a
 * JSON record or a plain line.
 */
#include "Commands.h"

#include "Invocation.h"
#include "Output.h"
#include "TargetDevice.h"

#include <QDateTime>

namespace {
QString isoMinute(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
}

void printClock(Output &out, const QDateTime &time)
{
    if (out.json())
        out.object(JsonLine().add(QStringLiteral("clock"), isoMinute(time)));
    else
        out.line(isoMinute(time));
}

// The display's year field holds 2000 to 2099 only.
void refuseYearOutsideRange(const QDateTime &now)
{
    // Both ends are allowed. The callers carry on right after this check, so it relies on
    // usageError not returning.
    if (now.date().year() < 2000 || now.date().year() > 2099)
        usageError(QStringLiteral("the PC's date %1 lies outside the years 2000 to 2099 that the display keeps; "
                                  "the clock was not set")
                       .arg(now.date().toString(Qt::ISODate)));
}

class ClockGet : public Command {
public:
    ExitCode run(TargetDevice &device, const Target &, Output &out) override
    {
        printClock(out, device.readClock());
        return ExitCode::Done;
    }
};

// Sets each display to the PC time of the moment it is reached, and
// prints the time it set.
class ClockSync : public Command {
public:
    ExitCode run(TargetDevice &device, const Target &, Output &out) override
    {
        const QDateTime now = QDateTime::currentDateTime();
        // Checked again although makeClockCommand did so, because the date may have changed by the
        // time this display is reached; a refusal must come before writeClock.
        refuseYearOutsideRange(now);
        device.writeClock(now);
        printClock(out, now);
        return ExitCode::Done;
    }
};
} // namespace

std::unique_ptr<Command> makeClockCommand(const Invocation &inv)
{
    cli::allowOptions(inv, {});
    const QString verb = inv.words.value(0);
    if (inv.words.size() == 1 && verb == QLatin1String("get"))
        return std::make_unique<ClockGet>();
    if (inv.words.size() == 1 && verb == QLatin1String("sync")) {
        // Refuses a wrong PC date while the command is being built, before run() has touched a
        // display.
        refuseYearOutsideRange(QDateTime::currentDateTime());
        return std::make_unique<ClockSync>();
    }
    usageError(QStringLiteral("usage: clock get | clock sync"));
}
