/*
 * Joins a signal and a passed deadline into one stop that the run polls for. The handler only
 * stores the signal's number; requested() looks at it later from ordinary code, and checkpoint()
 * and sleepFor() build on that. Once both have happened, exitCode() and reason() go by the signal.
 */
#include "StopSignal.h"

#include "ExitCode.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <optional>
#include <csignal>

namespace {
volatile sig_atomic_t g_stop = 0;
// Set once before the targets' threads start, read only after.
std::optional<QDeadlineTimer> g_deadline;
int g_deadlineS = 0;
constexpr int kDeadlineExit = 124;    // as timeout(1) says it

void onSignal(int number)
{
    g_stop = number;
}
} // namespace

namespace stopsignal {
void install()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void setDeadline(int seconds)
{
    g_deadlineS = seconds;
    g_deadline.emplace(std::chrono::seconds(seconds));
}

bool requested()
{
    return g_stop != 0 || (g_deadline && g_deadline->hasExpired());
}

int exitCode()
{
    return g_stop != 0 ? 128 + int(g_stop) : kDeadlineExit;
}

QString reason()
{
    return g_stop != 0 ? QStringLiteral("interrupted")
                       : QStringLiteral("the run's deadline of %1 s passed").arg(g_deadlineS);
}

void checkpoint()
{
    if (requested())
        throw CliError(ExitCode::Interrupted, reason());
}

bool sleepFor(int ms)
{
    constexpr int kStepMs = 50;
    // Sleeping in steps lets a stop be noticed within about 50 ms: 120 ms become roughly 50, 50
    // and 20. With 0 it returns true without sleeping, unless a stop came.
    const QDeadlineTimer deadline(ms);
    while (!requested()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return true;
        QThread::msleep(ulong(std::min<qint64>(left, kStepMs)));
    }
    return false;
}
} // namespace stopsignal
