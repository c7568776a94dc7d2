/*
 * One process-wide socket pair links the handler, which has no object to refer to, with the event
 * loop: onSignal sends a byte into one end, and the notifier on the other drains it and emits
 * requested().
 */
#include "window/ShutdownSignals.h"

#include <QSocketNotifier>

#include <cerrno>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int)
{
    const int saved = errno;
    const char c = 1;
    // MSG_DONTWAIT keeps the handler from blocking; a byte dropped by a full socket loses nothing,
    // as unread ones already wake the notifier.
    [[maybe_unused]] const ssize_t n = ::send(g_pipe[1], &c, 1, MSG_DONTWAIT);
    errno = saved;
}
} // namespace

ShutdownSignals::ShutdownSignals(QObject *parent) : QObject(parent)
{
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(qintptr(g_pipe[0]), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Takes up to 16 bytes at once, so signals close together may give one requested().
        [[maybe_unused]] const ssize_t n = ::recv(g_pipe[0], buffer, sizeof buffer, MSG_DONTWAIT);
        Q_EMIT requested();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

ShutdownSignals::~ShutdownSignals()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}
