/*
 * Hooks the event dispatcher's first aboutToBlock to print one measurement and quit the program.
 * installStartupProbe must be called after the dispatcher exists, since without one it returns and
 * nothing is printed.
 */
#include "window/StartupProbe.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <ctime>

namespace {
long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A blank line still holds its line break, so only the end of the file stops the loop. "VmHWM:
    // 5120 kB" gives 5120.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}
} // namespace

void installStartupProbe()
{
    if (!qEnvironmentVariableIsSet("ZUDURED_STARTUP_PROBE"))
        return;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    // The dispatcher is about to block only when nothing is left to do:
    // every expose, paint and zero-time timer of the start-up has run.
    auto *connection = new QMetaObject::Connection;
    *connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [connection] {
        // The handle is on the heap because this runs after installStartupProbe has returned;
        // disconnecting first keeps the report to one.
        QObject::disconnect(*connection);
        delete connection;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("startup-probe monotonic_ns=%lld peak_rss_kb=%ld\n",
                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, peakRssKb());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}
