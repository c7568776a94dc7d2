// zudured-commserver: lends one serial line to the tool over TCP.

#include "CommServer.h"
#include "zudured_version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Index 1 is written by the signal handler and index 0 is watched by the notifier in main(). Both
// stay -1 until main() makes the pair, which has to happen before any handler is installed.
int g_signalPipe[2] = {-1, -1};

// A signal can interrupt the program anywhere, even inside malloc or Qt, so only async-signal-safe
// calls such as write() are allowed here. The handler just leaves one byte, and the event loop
// does the actual quitting later, in normal context.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// Callers pass 2 for a bad command line and 1 for a failure while starting. std::exit() does not
// unwind the stack, so the destructors of main()'s local objects do not run on this path.
[[noreturn]] void fail(const QString &text, int code)
{
    std::fprintf(stderr, "zudured-commserver: %s\n", qPrintable(text));
    std::exit(code);
}

// "ADDR:PORT", "[IPv6]:PORT" or ":PORT" (all local addresses).
bool parseListen(const QString &text, QHostAddress &address, quint16 &port)
{
    // Splitting at the last colon keeps the colons of an IPv6 address in the host part:
    // "[::1]:9099" gives "[::1]" and 9099.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    QString host = text.left(colon);
    bool ok = false;
    // A missing port, as in "localhost:", fails the conversion. The range is checked before
    // narrowing, because 65536 cast to quint16 would become 0, which asks for a free port.
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535)
        return false;
    // The port is stored before the host is checked, so it may have changed even when the result
    // is false; main() exits in that case.
    port = quint16(p);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // Both ":9099" and "[]:9099" arrive here with an empty host.
    if (host.isEmpty()) {
        address = QHostAddress::Any;
        return true;
    }
    // setAddress() below parses numeric addresses and looks up no names, so this one name is
    // mapped by hand and other host names are refused.
    if (host == QLatin1String("localhost")) {
        address = QHostAddress::LocalHost;
        return true;
    }
    return address.setAddress(host);
}

// A bare name, as a service instance names its line: the adapter's stable
// name under /dev/serial/by-id/ when there is one, else a tty under /dev.
QString serialPathOf(const QString &given)
{
    // An empty name is passed back unchanged, because main() takes an empty path as a missing
    // --serial. Prefixing it would turn it into "/dev/" and hide that.
    if (given.isEmpty() || given.contains(QLatin1Char('/')))
        return given;
    const QString byId = QStringLiteral("/dev/serial/by-id/") + given;
    // The choice is made once, at start-up. With no such entry under by-id, "ttyUSB0" becomes
    // "/dev/ttyUSB0", and that path is not checked here.
    return QFileInfo::exists(byId) ? byId : QStringLiteral("/dev/") + given;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zudured-commserver"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZUDURED_VERSION));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Comm server of the ZAV display tool. Owns one serial line (a real port or zav-sim's\n"
        "pseudo-terminal) and lends it over TCP to one client at a time; other clients wait their\n"
        "turn. A client logs in with USER=.. BAUD=.. PARITY=.. DATAB=.. STOPB=.. TOUT=.. RET=..\n"
        "(the line is set up from it) and then sends one BODY=<frame>END line per request; the\n"
        "answer is BODY=<frame>END ANSWER=<reply>END, or BODY=<frame>END ERROR=TimeOut when the\n"
        "device stays silent for RET attempts, or ERROR=NoLine when the serial line is gone (it is\n"
        "opened again at most every 500 ms). Lines end with CR LF and carry raw bytes. The line is\n"
        "taken exclusively (advisory lock): a line another program holds is a start-up error.\n"
        "Up to --max-waiting clients wait for their turn; one more gets LOGIN=ERROR busy and is\n"
        "closed. Stops on SIGTERM, SIGINT or SIGHUP."));
    p.addHelpOption();
    p.addVersionOption();
    p.addOptions({
        {QStringLiteral("serial"), QStringLiteral("The serial line to serve, e.g. /dev/serial/by-id/usb-... or zav-sim's pty (required); "
                                                  "a bare name is looked for in /dev/serial/by-id/, then in /dev."),
         QStringLiteral("path")},
        {QStringLiteral("listen"), QStringLiteral("Address and port to listen on (default 127.0.0.1:9099; :PORT for every "
                                                  "address; port 0 picks a free one)."),
         QStringLiteral("addr:port")},
        {QStringLiteral("custom-baud"), QStringLiteral("Bit rate used when a client logs in with BAUD=Custom."), QStringLiteral("n")},
        {QStringLiteral("idle-timeout"), QStringLiteral("Drop a client that sends nothing for <s> seconds (default 60, 0 never)."),
         QStringLiteral("s")},
        {QStringLiteral("max-waiting"), QStringLiteral("Clients that may wait for the line while another one uses it "
                                                       "(default 16); one more is answered LOGIN=ERROR busy and closed."),
         QStringLiteral("n")},
        {QStringLiteral("settle"), QStringLiteral("After a request that timed out, use the line again only once it has "
                                                  "been quiet for <ms> (default 250): a late reply then answers no one."),
         QStringLiteral("ms")},
        {QStringLiteral("verbose"), QStringLiteral("Also log every frame and reply in hexadecimal.")},
    });
    // Handles --help, --version and unknown options itself and ends the program for them, so the
    // code below sees only options declared above.
    p.process(app);
    if (!p.positionalArguments().isEmpty())
        fail(QStringLiteral("unexpected argument %1 (see --help)").arg(p.positionalArguments().first()), 2);

    // Fields whose option is not given keep the defaults of CommServer::Options; the checks below
    // run only for options that are set.
    CommServer::Options options;
    options.serialPath = serialPathOf(p.value(QStringLiteral("serial")));
    if (options.serialPath.isEmpty())
        fail(QStringLiteral("--serial PATH is required (see --help)"), 2);
    if (p.isSet(QStringLiteral("listen")) && !parseListen(p.value(QStringLiteral("listen")), options.address, options.port))
        fail(QStringLiteral("--listen wants ADDR:PORT, not %1").arg(p.value(QStringLiteral("listen"))), 2);
    // Shared by the numeric options: each toInt() sets it anew. It is tested along with the range
    // because text that is no number converts to 0, which several of the ranges allow.
    bool ok = true;
    if (p.isSet(QStringLiteral("custom-baud"))) {
        options.customBaud = p.value(QStringLiteral("custom-baud")).toInt(&ok);
        if (!ok || options.customBaud < 50 || options.customBaud > 4000000)
            fail(QStringLiteral("--custom-baud wants a bit rate from 50 to 4000000"), 2);
    }
    if (p.isSet(QStringLiteral("idle-timeout"))) {
        options.idleTimeoutS = p.value(QStringLiteral("idle-timeout")).toInt(&ok);
        if (!ok || options.idleTimeoutS < 0 || options.idleTimeoutS > 86400)
            fail(QStringLiteral("--idle-timeout wants seconds from 0 to 86400"), 2);
    }
    if (p.isSet(QStringLiteral("max-waiting"))) {
        options.maxQueued = p.value(QStringLiteral("max-waiting")).toInt(&ok);
        if (!ok || options.maxQueued < 0 || options.maxQueued > 10000)
            fail(QStringLiteral("--max-waiting wants a number of clients from 0 to 10000"), 2);
    }
    if (p.isSet(QStringLiteral("settle"))) {
        options.settleMs = p.value(QStringLiteral("settle")).toInt(&ok);
        if (!ok || options.settleMs < 0 || options.settleMs > 10000)
            fail(QStringLiteral("--settle wants milliseconds from 0 to 10000"), 2);
    }
    options.verbose = p.isSet(QStringLiteral("verbose"));

    // Writing to a socket whose peer has closed raises SIGPIPE, which by default ends the process.
    // Ignored, it becomes an ordinary write error, so one departing client cannot stop the server.
    std::signal(SIGPIPE, SIG_IGN);
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        fail(QStringLiteral("cannot set up signal handling"), 1);
    // The byte is not read back, since the first activation already ends the event loop.
    QSocketNotifier stopNotifier{qintptr(g_signalPipe[0]), QSocketNotifier::Read};
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);

    // Created after the handlers are in place: a stop signal during start() leaves its byte
    // waiting in the socket pair, and exec() then quits as soon as it sees it.
    CommServer server(options);
    QString error;
    if (!server.start(error))
        fail(error, 1);
    // quit() makes exec() return 0, so a stop by signal counts as success.
    const int rc = app.exec();
    std::fprintf(stderr, "zudured-commserver: stopped\n");
    return rc;
}
