/*
 * Runs the command-line program to its end, or to a time limit, in a home folder chosen by the
 * caller, and returns its exit code and raw output, which is split into lines on request.
 */
#include "CliProcess.h"

QString cliProgram()
{
#ifdef ZUDURED_CLI_PATH
    return QStringLiteral(ZUDURED_CLI_PATH);
#else
    return QString();
#endif
}

namespace {
QStringList lines(const QByteArray &bytes)
{
    QStringList list = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // Text that ends in a newline splits into one empty piece too many: "a\n\nb\n" gives "a", "",
    // "b", "". That last piece goes, the blank line inside stays, and empty output gives an empty
    // list.
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list;
}
} // namespace

QStringList CliResult::outLines() const
{
    return lines(out);
}

QStringList CliResult::errLines() const
{
    return lines(err);
}

void prepareCli(QProcess &process, const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    process.setProcessEnvironment(env);
    process.setProgram(cliProgram());
}

CliResult runCli(const QStringList &arguments, const QString &home, int timeoutMs)
{
    QProcess process;
    prepareCli(process, home);
    process.setArguments(arguments);
    process.start();
    CliResult result;
    if (!process.waitForStarted(10000))
        return result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    // A run killed above counts as a crash exit, so it reports -1 and still returns the output it
    // had written.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
