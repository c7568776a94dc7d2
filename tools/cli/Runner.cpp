#include "Runner.h"

#include "Commands.h"
#include "Invocation.h"
#include "Output.h"
#include "StopSignal.h"
#include "TargetDevice.h"
#include "TargetSetup.h"

namespace {
ExitCode runOnTarget(Command &command, const Target &target, const CliSettings &settings, const Invocation &inv,
                     Output &out)
{
    out.setTarget(&target);
    try {
        TargetDevice device(setupFor(target, settings, inv.link));
        device.begin(command.waitMs());
        return command.run(device, target, out);
    } catch (const CliError &error) {
        out.error(error.text());
        return error.code();
    }
}
} // namespace

int runInvocation(const Invocation &inv)
{
    Output out(inv.json, inv.targets.size() > 1);
    CliSettings settings;
    std::unique_ptr<Command> command;
    QList<Target> targets;
    try {
        if (inv.command.isEmpty())
            usageError(QStringLiteral("no command given (see --help)"));
        settings = loadSettings(inv);
        command = makeCommand(inv, settings);
        targets = resolveTargets(inv, settings);
    } catch (const CliError &error) {
        out.error(error.text());
        return int(error.code());
    }

    stopsignal::install();
    command->start(out);
    ExitCode worst = ExitCode::Done;
    do {
        for (const Target &target : targets) {
            const ExitCode code = runOnTarget(*command, target, settings, inv, out);
            worst = worse(worst, code);
            if (command->periodMs() > 0 && command->endsRepetition(code))
                return int(worst);
            if (stopsignal::requested())
                return int(worst);
        }
    } while (command->periodMs() > 0 && stopsignal::sleepFor(command->periodMs()));
    return int(worst);
}
