// zav-sim: a simulated ZAV display on a pseudo-terminal or a serial device.

#include "FaultInjector.h"
#include "SimServer.h"
#include "ZavDevice.h"
#include "ZavWire.h"
#include "zudured_version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Set by the signal handler and polled by SimServer::run(); volatile sig_atomic_t makes the plain
// store in a handler well defined.
volatile sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

// Exit code 1 stands for a failure at run time, 2 for a wrong command line. std::exit() does not
// unwind main(), so its local objects are not destroyed on this way out.
[[noreturn]] void fail(const QString &text, int code = 1)
{
    std::fprintf(stderr, "zav-sim: %s\n", qPrintable(text));
    std::exit(code);
}

// Both limits are allowed values. fallback is returned without a range check, so a caller can use
// a value outside the range for "off", such as -1 for repeat-blocks. Text such as 12x, or a number
// too large for int, clears ok and ends the program too.
int intOption(const QCommandLineParser &p, const QString &name, int low, int high, int fallback)
{
    if (!p.isSet(name))
        return fallback;
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    if (!ok || v < low || v > high)
        fail(QStringLiteral("--%1 wants a whole number from %2 to %3").arg(name).arg(low).arg(high), 2);
    return v;
}

double doubleOption(const QCommandLineParser &p, const QString &name, double low, double high, double fallback)
{
    if (!p.isSet(name))
        return fallback;
    bool ok = false;
    const double v = p.value(name).toDouble(&ok);
    if (!ok || v < low || v > high)
        fail(QStringLiteral("--%1 wants a number from %2 to %3").arg(name).arg(low).arg(high), 2);
    return v;
}

} // namespace

int main(int argc, char *argv[])
{
    // Needed by the command line parser; its event loop is not started, because SimServer::run()
    // does the waiting itself.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zav-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZUDURED_VERSION));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Simulated ZAV display. Opens a pseudo-terminal, prints the path of its slave alone on the\n"
        "first line of standard output and answers the display's protocol on it until stopped with\n"
        "SIGTERM or SIGINT. Connect the tool (or zudured-commserver --serial) to that path."));
    p.addHelpOption();
    p.addVersionOption();
    // An entry with a third string takes a value, the others are plain switches. Defaults and
    // ranges named in the texts are set again in the calls below, so both places have to change
    // together.
    const QList<QCommandLineOption> options = {
        {QStringLiteral("link"), QStringLiteral("Also make a symbolic link <path> to the pseudo-terminal (removed at exit)."),
         QStringLiteral("path")},
        {QStringLiteral("serial"), QStringLiteral("Serve the real serial device <path> (raw 8E1) instead of a pseudo-terminal."),
         QStringLiteral("path")},
        {QStringLiteral("address"), QStringLiteral("Device address 0..255 (default 1); the device answers address OR mask."),
         QStringLiteral("n")},
        {QStringLiteral("mask"), QStringLiteral("Address mask ORed into the address (default 224 = 0xE0)."), QStringLiteral("n")},
        {QStringLiteral("flash"), QStringLiteral("Keep the 16 KB flash in <file>: loaded at start if it exists, saved after every write."),
         QStringLiteral("file")},
        {QStringLiteral("baud"), QStringLiteral("Pace the wire at <n> baud, 11 bits a byte (8E1): a reply starts no earlier than the "
                                                "request's wire time after its first byte and flows no faster than the wire. "
                                                "With --serial also the line speed (default 57600)."),
         QStringLiteral("n")},
        {QStringLiteral("strict-baud"), QStringLiteral("On the pseudo-terminal, take requests sent while the terminal is set to "
                                                       "another bit rate than --baud (57600) as line noise, as a display at "
                                                       "another baud would.")},
        {QStringLiteral("delay"), QStringLiteral("Wait <ms> more before every reply."), QStringLiteral("ms")},
        {QStringLiteral("silent"), QStringLiteral("Never answer (a display that is off or not connected).")},
        {QStringLiteral("absent"), QStringLiteral("Ignore the first <n> requests, then answer."), QStringLiteral("n")},
        {QStringLiteral("corrupt"), QStringLiteral("Send a wrong checksum in a share <rate> (0..1) of the replies."), QStringLiteral("rate")},
        {QStringLiteral("truncate"), QStringLiteral("Cut a share <rate> (0..1) of the replies short."), QStringLiteral("rate")},
        {QStringLiteral("wrong-echo"), QStringLiteral("Echo a wrong command code in a share <rate> (0..1) of the replies."),
         QStringLiteral("rate")},
        {QStringLiteral("wrong-address"), QStringLiteral("Answer with a wrong address byte (bit 7 flipped) in a share <rate> (0..1) of the replies."),
         QStringLiteral("rate")},
        {QStringLiteral("ack-index-zero"), QStringLiteral("Acknowledge every block write with index 0 (a display may).")},
        {QStringLiteral("read-index-other"), QStringLiteral("Answer every short read with another index than the one asked "
                                                            "(a display may).")},
        {QStringLiteral("repeat-blocks"), QStringLiteral("Send every block reply twice, the copy <ms> after the first."),
         QStringLiteral("ms")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the fault rates' random numbers (default 1), for repeatable runs."),
         QStringLiteral("n")},
        {QStringLiteral("probe-fault"), QStringLiteral("Report a probe error (bit 4 of the probe state byte).")},
        {QStringLiteral("temp"), QStringLiteral("Hold the temperature at <celsius> instead of following the drying schedule."),
         QStringLiteral("celsius")},
        {QStringLiteral("rh"), QStringLiteral("Hold the relative humidity at <percent> instead of following the drying schedule."),
         QStringLiteral("percent")},
        {QStringLiteral("fast-clock"), QStringLiteral("Run the device's clock and the drying schedule <factor> times faster "
                                                      "than real time (600: a simulated week in under 17 minutes)."),
         QStringLiteral("factor")},
        {QStringLiteral("verbose"), QStringLiteral("Log every request and reply in hexadecimal to standard error.")},
    };
    p.addOptions(options);
    // Ends the program itself for --help, --version and unknown options, so the code below sees
    // known options only.
    p.process(app);
    if (!p.positionalArguments().isEmpty())
        fail(QStringLiteral("unexpected argument %1 (see --help)").arg(p.positionalArguments().first()), 2);

    const int address = intOption(p, QStringLiteral("address"), 0, 255, 1);
    const int mask = intOption(p, QStringLiteral("mask"), 0, 255, zavsim::DefaultAddressMask);
    // OR, not addition: the default 1 | 224 gives 225 (0xE1), and address 33 gives the same byte,
    // since its upper bit is already in the mask.
    zavsim::ZavDevice device(uint8_t(address | mask));

    zavsim::FaultOptions faults;
    faults.silent = p.isSet(QStringLiteral("silent"));
    faults.absentRequests = intOption(p, QStringLiteral("absent"), 0, 1000000000, 0);
    faults.corruptRate = doubleOption(p, QStringLiteral("corrupt"), 0, 1, 0);
    faults.truncateRate = doubleOption(p, QStringLiteral("truncate"), 0, 1, 0);
    faults.wrongEchoRate = doubleOption(p, QStringLiteral("wrong-echo"), 0, 1, 0);
    faults.wrongAddressRate = doubleOption(p, QStringLiteral("wrong-address"), 0, 1, 0);
    faults.ackIndexZero = p.isSet(QStringLiteral("ack-index-zero"));
    faults.readIndexOther = p.isSet(QStringLiteral("read-index-other"));
    const int seed = intOption(p, QStringLiteral("seed"), 0, 2147483647, 1);
    zavsim::FaultInjector injector(faults, uint32_t(seed));

    device.setProbeFault(p.isSet(QStringLiteral("probe-fault")));
    // Either option fixes both readings, the missing one at its fallback: --temp 60 alone also
    // holds the humidity at 65 percent, --rh 40 alone holds 20 degrees.
    if (p.isSet(QStringLiteral("temp")) || p.isSet(QStringLiteral("rh")))
        device.kiln().fix(doubleOption(p, QStringLiteral("temp"), -50, 150, 20.0),
                          doubleOption(p, QStringLiteral("rh"), 0, 100, 65.0));

    if (p.isSet(QStringLiteral("fast-clock"))) {
        const int factor = intOption(p, QStringLiteral("fast-clock"), 1, 1000000, 1);
        // factor is captured by value, as the device keeps the function after this block ends.
        // With 600, one real second advances the returned time by 600000 ms.
        device.setTimeSource([factor] {
            using namespace std::chrono;
            return int64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()) * factor;
        });
    }

    const QString flashPath = p.value(QStringLiteral("flash"));
    if (!flashPath.isEmpty()) {
        QFile f(flashPath);
        // A missing file is no error: the factory contents stay in use and the first accepted
        // block write creates the file. An existing one must match the flash size exactly, because
        // the device computes offsets from the block number alone.
        if (f.exists()) {
            if (!f.open(QIODevice::ReadOnly))
                fail(QStringLiteral("cannot read %1: %2").arg(flashPath, f.errorString()));
            const QByteArray data = f.readAll();
            if (data.size() != zavsim::ZavDevice::FlashSize)
                fail(QStringLiteral("%1 holds %2 bytes, not %3").arg(flashPath).arg(data.size()).arg(zavsim::ZavDevice::FlashSize));
            device.flash() = data;
        }
        // Runs while a block write is handled, before its reply is sent. QSaveFile writes to a
        // temporary file and replaces the old one in commit(), so a failed save leaves the former
        // contents. The simulation then goes on with the flash in memory.
        device.flashWritten = [&device, flashPath] {
            QSaveFile out(flashPath);
            if (!out.open(QIODevice::WriteOnly) || out.write(device.flash()) != device.flash().size() || !out.commit())
                std::fprintf(stderr, "zav-sim: cannot save %s: %s\n", qPrintable(flashPath), qPrintable(out.errorString()));
        };
    }

    SimServer::Timing timing;
    timing.baud = intOption(p, QStringLiteral("baud"), 50, 4000000, 0);
    timing.delayMs = intOption(p, QStringLiteral("delay"), 0, 600000, 0);
    // 0 is a real setting here, a copy right behind the first reply, so -1 has to stand for off.
    timing.repeatBlockMs = intOption(p, QStringLiteral("repeat-blocks"), 0, 600000, -1);
    timing.strictBaud = p.isSet(QStringLiteral("strict-baud"));
    SimServer server(device, injector, timing, p.isSet(QStringLiteral("verbose")));

    QString path;
    QString error;
    if (p.isSet(QStringLiteral("serial"))) {
        path = p.value(QStringLiteral("serial"));
        // A real line needs some speed, so 57600 is set without --baud; timing.baud stays 0 then,
        // and the simulator does not pace the replies.
        if (!server.openSerial(path, timing.baud > 0 ? timing.baud : 57600, error))
            fail(QStringLiteral("%1: %2").arg(path, error));
    } else if (!server.openPty(path, error)) {
        fail(error);
    }

    const QString linkPath = p.value(QStringLiteral("link"));
    if (!linkPath.isEmpty()) {
        const QFileInfo existing(linkPath);
        // The link test comes first: exists() follows the link and is false for one whose terminal
        // is gone, as a killed run leaves behind. A link is replaced, anything else at that path
        // ends the program.
        if (existing.isSymLink())
            QFile::remove(linkPath);
        else if (existing.exists())
            fail(QStringLiteral("%1 exists and is not a symbolic link").arg(linkPath));
        if (::symlink(path.toLocal8Bit().constData(), linkPath.toLocal8Bit().constData()) != 0)
            fail(QStringLiteral("cannot make the link %1").arg(linkPath));
    }

    // The signals that stop the program are only let through while it waits.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Blocked before the handlers are installed and before run() copies the mask. A signal that
    // comes from here on stays pending until ppoll() lets it in.
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // Without this, output to a closed pipe, such as standard output whose reader left after the
    // first line, would kill the program instead of returning an error.
    std::signal(SIGPIPE, SIG_IGN);

    // Printed once terminal, link and signal handling are ready, so a script that waits for this
    // line can connect or stop the program at once. Without the flush the line would stay in the
    // buffer when standard output is a pipe.
    std::printf("%s\n", path.toLocal8Bit().constData());
    std::fflush(stdout);

    server.run(&g_stop);

    // Another instance may have pointed the link at its own terminal meanwhile, so it is removed
    // only while it still names ours.
    if (!linkPath.isEmpty() && QFileInfo(linkPath).symLinkTarget() == QFileInfo(path).absoluteFilePath())
        QFile::remove(linkPath);
    return 0;
}
