// zudured-cli: the ZAV display's device operations from the command line,
// for scripts and for many displays at once. Links only the widget-free core.

#include "CommandHelp.h"
#include "DrawForward.h"
#include "ExitCode.h"
#include "Invocation.h"
#include "Runner.h"
#include "zudured_version.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

// The first argument, the program's own name, is cut off before parsing. Only a CliError is
// caught, and its code becomes the exit status.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zudured-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZUDURED_VERSION));

    Invocation invocation;
    try {
        invocation = parseInvocation(QCoreApplication::arguments().mid(1));
    } catch (const CliError &error) {
        std::fprintf(stderr, "zudured-cli: %s\n", qPrintable(error.text()));
        return int(error.code());
    }
    // Help goes before version, so a line asking for both prints the help. A command without a
    // help text of its own gets the general usage.
    if (invocation.help) {
        const QString help = commandHelp(invocation.command);
        std::fputs(qPrintable(help.isEmpty() ? usageText() : help), stdout);
        return int(ExitCode::Done);
    }
    if (invocation.version) {
        std::printf("zudured-cli %s\n", ZUDURED_VERSION);
        return int(ExitCode::Done);
    }
    // A forwarded command ends here with the status forwardToDraw() gives; the --verbose filter
    // below is not set for it. For the rest, the filter must be in place before the run begins.
    if (!invocation.forwarded.isEmpty())
        return forwardToDraw(invocation.forwarded);
    if (invocation.verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("zudured.link.debug=true"));
    return runInvocation(invocation);
}
