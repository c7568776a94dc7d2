#include "StopSignal.h"

#include "ExitCode.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <csignal>

namespace {
volatile sig_atomic_t g_stop = 0;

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

bool requested()
{
    return g_stop != 0;
}

int exitCode()
{
    return 128 + int(g_stop);
}

void checkpoint()
{
    if (requested())
        throw CliError(ExitCode::Interrupted, QStringLiteral("interrupted"));
}

bool sleepFor(int ms)
{
    constexpr int kStepMs = 50;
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
