/*
 * Turns the argument list into one Invocation in a single pass from left to right, without opening
 * a port, a connection or a file. Options valid anywhere go through setGlobal(), which checks and
 * stores them in typed fields; options of a command are kept as text for the command to judge, and
 * are accepted only once the command word has been seen. The first free word is the command and
 * later ones are its words, except that plot and render end the pass and keep the rest unparsed.
 * Malformed input leaves as a CliError with the usage code, so no half-filled result reaches the
 * caller.
 */
#include "Invocation.h"

#include "ExitCode.h"
#include "settings/Settings.h"

#include <QFileInfo>

namespace {
// Options that the program takes anywhere, with whether they take a value.
const QMap<QString, bool> kGlobalOptions = {
    {QStringLiteral("port"), true},     {QStringLiteral("server"), true}, {QStringLiteral("address"), true},
    {QStringLiteral("baud"), true},     {QStringLiteral("timeout"), true}, {QStringLiteral("retries"), true},
    {QStringLiteral("settle"), true},   {QStringLiteral("jobs"), true},   {QStringLiteral("targets"), true},
    {QStringLiteral("json"), false},    {QStringLiteral("verbose"), false}, {QStringLiteral("help"), false},
    {QStringLiteral("version"), false}, {QStringLiteral("server-wait"), true},
    {QStringLiteral("deadline"), true},
};
// Options of the commands, allowed after the command word.
const QMap<QString, bool> kCommandOptions = {
    {QStringLiteral("wait"), true}, {QStringLiteral("watch"), true}, {QStringLiteral("csv"), false},
    {QStringLiteral("count"), true}, {QStringLiteral("no-header"), false}, {QStringLiteral("fault-exit"), false},
    {QStringLiteral("out"), true},  {QStringLiteral("in"), true},    {QStringLiteral("pages"), true},
    {QStringLiteral("file"), true}, {QStringLiteral("period"), true}, {QStringLiteral("base"), true},
    {QStringLiteral("force"), false},
    // publish
    {QStringLiteral("broker"), true}, {QStringLiteral("prefix"), true}, {QStringLiteral("ha-discovery"), false},
    {QStringLiteral("ca-file"), true}, {QStringLiteral("credentials"), true}, {QStringLiteral("client-id"), true},
    {QStringLiteral("queue-limit"), true},
};

// These words end the parsing, because the arguments after them are meant for another program,
// whose options are not in the tables above.
bool isDrawCommand(const QString &word)
{
    return word == QLatin1String("plot") || word == QLatin1String("render");
}

// Stores one global option that the parser has already found in kGlobalOptions; flags come with an
// empty value. A name in that table without a branch here would be accepted and then ignored, so
// the two have to grow together. Apart from the targets, which add up, and --targets, which may
// come once, a repeated option replaces the earlier value: after --baud 9600 --baud 57600 the rate
// is 57600.
void setGlobal(Invocation &inv, const QString &name, const QString &value)
{
    if (name == QLatin1String("port")) {
        // Targets are appended in the order given, with serial ports and comm servers in the same
        // list.
        inv.targets << Target::serial(value);
    } else if (name == QLatin1String("server")) {
        inv.targets << Target::server(value);
    } else if (name == QLatin1String("address")) {
        // The fields in link are optionals, so a value typed here stays distinct from an option
        // left out, even when it is 0 or equals the default.
        inv.link.address = parseWholeNumber(value, 0, 255, QStringLiteral("--address"));
    } else if (name == QLatin1String("baud")) {
        inv.link.baud = parseWholeNumber(value, 50, 4000000, QStringLiteral("--baud"));
    } else if (name == QLatin1String("timeout")) {
        inv.link.timeoutMs = parseWholeNumber(value, 1, 60000, QStringLiteral("--timeout"));
    } else if (name == QLatin1String("retries")) {
        inv.link.retries = parseWholeNumber(value, 1, 255, QStringLiteral("--retries"));
    } else if (name == QLatin1String("settle")) {
        inv.link.settleMs = parseWholeNumber(value, 0, 10000, QStringLiteral("--settle"));
    } else if (name == QLatin1String("jobs")) {
        inv.jobs = parseWholeNumber(value, 1, 64, QStringLiteral("--jobs"));
    } else if (name == QLatin1String("targets")) {
        // An empty string stands for "not given", so an empty value has to be refused below;
        // otherwise it would look as if the option had been left out.
        if (!inv.targetList.isEmpty())
            usageError(QStringLiteral("--targets is given twice"));
        if (value.isEmpty())
            usageError(QStringLiteral("--targets wants a file, or - for standard input"));
        inv.targetList = value;
    } else if (name == QLatin1String("server-wait")) {
        inv.link.serverWaitS = parseWholeNumber(value, kServerWaitMinS, kServerWaitMaxS, QStringLiteral("--server-wait"));
    } else if (name == QLatin1String("deadline")) {
        // The upper limit is one week, 604800 seconds.
        inv.deadlineS = parseWholeNumber(value, 1, 7 * 24 * 3600, QStringLiteral("--deadline"));
    } else if (name == QLatin1String("json")) {
        inv.json = true;
    } else if (name == QLatin1String("verbose")) {
        inv.verbose = true;
    } else if (name == QLatin1String("help")) {
        inv.help = true;
    } else if (name == QLatin1String("version")) {
        inv.version = true;
    }
}
} // namespace

// Only the form of the path is looked at; whether the port exists is not tested here. The label
// keeps the user's spelling for messages, even where the port becomes an absolute path.
Target Target::serial(const QString &path)
{
    if (path.trimmed().isEmpty())
        usageError(QStringLiteral("--port wants the path of a serial port"));
    Target t;
    t.kind = SerialPort;
    // A bare name lies below /dev, as in the tool's settings; a relative
    // path is taken from the working folder.
    t.port = path.contains(QLatin1Char('/')) ? QFileInfo(path).absoluteFilePath() : path;
    t.label = path;
    return t;
}

// Splits at the last colon, since an IPv6 address has colons of its own: "[::1]:4001" splits at
// index 5 into "[::1]" and 4001, and the host loses its brackets to become "::1".
Target Target::server(const QString &hostAndPort)
{
    const int colon = hostAndPort.lastIndexOf(QLatin1Char(':'));
    // Without a colon the index is -1 and left() returns the whole text; that case is sorted out
    // by the colon <= 0 test below, which also catches a missing host as in ":4001".
    QString host = hostAndPort.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    // Text that is no number, is negative or does not fit leaves ok false; 0 and values above
    // 65535 do convert and need their own tests.
    const uint port = hostAndPort.mid(colon + 1).toUInt(&ok);
    if (colon <= 0 || host.isEmpty() || !ok || port == 0 || port > 65535)
        usageError(QStringLiteral("--server wants HOST:PORT, not \"%1\"").arg(hostAndPort));
    Target t;
    t.kind = CommServer;
    t.host = host;
    // Written back from the number, so "04001" and "4001" give the same port text.
    t.port = QString::number(port);
    t.label = hostAndPort;
    return t;
}

// Spaces around the number are ignored, but the message quotes the text as it was typed. Both
// limits are allowed values. A number too large for an int makes toInt fail, so it ends in the
// same error as a word would.
int parseWholeNumber(const QString &text, int low, int high, const QString &what)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < low || value > high)
        usageError(QStringLiteral("%1 wants a whole number from %2 to %3, not \"%4\"").arg(what).arg(low).arg(high).arg(text));
    return value;
}

// The order of the tests matters: the ended-options and "-" case comes first, the special forms
// next, and a plain word is what remains. Each branch but the last leaves with continue or break.
// The index also moves inside the loop when an option takes the following argument as its value.
Invocation parseInvocation(const QStringList &arguments)
{
    Invocation inv;
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // After "--" every argument is a word, even one that starts with '-';
        // "-" alone is a word too (standard output for --out).
        if (optionsEnded || arg == QLatin1String("-")) {
            // The first word becomes the command and the rest its words; the same rule stands at
            // the end of the loop for words that need no special care.
            if (inv.command.isEmpty())
                inv.command = arg;
            else
                inv.words << arg;
            continue;
        }
        // Only the first "--" is a separator; a later one is caught by the test above and counts
        // as a word.
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Counts only while no command is set, so "plot" as a later word of another command is an
        // ordinary word.
        if (inv.command.isEmpty() && !arg.startsWith(QLatin1Char('-')) && isDrawCommand(arg)) {
            inv.command = arg;
            // The command word is included: "--json plot a b" forwards "plot", "a", "b", while
            // --json is stored in this Invocation and is not part of the forwarded list.
            inv.forwarded = arguments.mid(i);
            break;
        }
        if (arg == QLatin1String("-h")) {
            inv.help = true;
            continue;
        }
        if (arg.startsWith(QLatin1String("-c")) && !arg.startsWith(QLatin1String("--"))) {
            // "-c FILE" or "-cFILE", as the tool takes it
            QString file = arg.mid(2);
            if (file.isEmpty()) {
                // Steps on to the next argument, so the file name is not seen again as a word.
                if (++i >= arguments.size())
                    usageError(QStringLiteral("-c wants the name of a settings file"));
                file = arguments.at(i);
            }
            // A later -c replaces an earlier one.
            inv.settingsFile = file;
            continue;
        }
        if (arg.startsWith(QLatin1String("--")) && arg.size() > 2) {
            const int equals = arg.indexOf(QLatin1Char('='));
            // For "--address=5" the equals sign is at index 9, so the name is the 7 characters
            // from index 2. Without one, -1 takes everything to the end.
            const QString name = arg.mid(2, equals < 0 ? -1 : equals - 2);
            const bool global = kGlobalOptions.contains(name);
            // A command option ahead of the command word is not accepted, though it is known; the
            // test below uses that to give a more helpful message than "unknown option". Whether
            // the option suits this particular command is not decided here.
            const bool ofCommand = !inv.command.isEmpty() && kCommandOptions.contains(name);
            if (!global && !ofCommand) {
                if (kCommandOptions.contains(name))
                    usageError(QStringLiteral("--%1 belongs after the command word").arg(name));
                usageError(QStringLiteral("unknown option --%1 (see --help)").arg(name));
            }
            const bool takesValue = global ? kGlobalOptions.value(name) : kCommandOptions.value(name);
            QString value;
            if (takesValue) {
                // With an equals sign the value is what follows it, even if empty, and the next
                // argument is left alone.
                if (equals >= 0)
                    value = arg.mid(equals + 1);
                else if (++i < arguments.size())
                    value = arguments.at(i);
                else
                    usageError(QStringLiteral("--%1 wants a value").arg(name));
            } else if (equals >= 0) {
                // A flag with a value is refused rather than ignored, so "--force=no" cannot pass
                // as --force.
                usageError(QStringLiteral("--%1 takes no value").arg(name));
            }
            if (global) {
                setGlobal(inv, name, value);
            } else {
                // The map holds one value per name, so a second insert would silently drop the
                // first.
                if (inv.options.contains(name))
                    usageError(QStringLiteral("--%1 is given twice").arg(name));
                inv.options.insert(name, value);
            }
            continue;
        }
        // What still starts with a dash here is a short option other than -h and -c. A word such
        // as "-5" ends here too and has to follow "--" to be taken as a word.
        if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1)
            usageError(QStringLiteral("unknown option %1 (see --help)").arg(arg));
        if (inv.command.isEmpty())
            inv.command = arg;
        else
            inv.words << arg;
    }
    // The command may still be empty and the targets too, for instance with --help alone; neither
    // is an error at this stage.
    return inv;
}

// The defaults, ranges and exit codes in this text are typed by hand and not taken from the option
// tables, the checks in setGlobal() or ExitCode, so a change there needs a matching edit here. The
// pieces join into one literal, and each line brings its own line break.
QString usageText()
{
    return QStringLiteral(
        "Usage: zudured-cli [TARGET...] [OPTIONS] COMMAND ...\n"
        "Runs one device operation of the ZAV display tool without a window.\n"
        "\n"
        "Targets (repeat to run the command on several displays; with none, the link of the\n"
        "settings file). Displays on different lines run side by side, those on one line in turn:\n"
        "  --port PATH            serial port, e.g. /dev/ttyUSB0\n"
        "  --server HOST:PORT     comm server\n"
        "  --targets FILE|-       a target list, one per line: port:PATH or server:HOST:PORT,\n"
        "                         optionally followed by a name for output and files; # comments\n"
        "  --jobs N               lines served at once (one per line, at most 16)\n"
        "Options:\n"
        "  --address N            device address 0-255 (1)\n"
        "  --baud B               bits per second (57600)\n"
        "  --timeout MS           reply time-out in ms (100)\n"
        "  --retries N            attempts per exchange on a serial port (3)\n"
        "  --settle MS            quiet time the line needs after a time-out (250)\n"
        "  --server-wait S        longest wait in seconds for the turn at a comm server (120)\n"
        "  --deadline S           end the whole run after S seconds, every target with it (exit 124)\n"
        "  --json                 output as JSON, one object per target\n"
        "  --verbose              trace every frame on standard error\n"
        "  -c FILE                settings file, as the tool takes it\n"
        "Commands:\n"
        "  probe [--wait SECONDS]                     does the display answer? (3 s)\n"
        "  params get                                 the nine parameters as Name=value\n"
        "  params set NAME=VALUE...                   write settings (range-checked)\n"
        "  params load FILE.val | params save FILE.val\n"
        "  clock get                                  YYYY-MM-DDTHH:MM\n"
        "  clock sync                                 set the display clock to this PC's time\n"
        "  measure [--watch SECONDS [--count N]] [--csv [--no-header]] [--fault-exit]\n"
        "                                             Temp, RH, EMC and the probe state; --watch\n"
        "                                             every SECONDS from the start, N rounds;\n"
        "                                             --fault-exit: exit 6 on a probe fault\n"
        "  page read ascii|strings|N --out FILE       one 512-byte flash page\n"
        "  page write ascii|strings|N --in FILE [--base FILE | --force]\n"
        "  image read [--pages A-B] --out FILE        flash pages as a BIN image (0-31)\n"
        "  image write [--pages A-B] --in FILE [--base FILE | --force]\n"
        "                                             pages the display holds already are not\n"
        "                                             written; --base: stop (exit 7) when the\n"
        "                                             display changed since FILE was read\n"
        "  image compare --in FILE [--pages A-B]      list the pages that differ\n"
        "  read-all --out DIR                         parameters, both pages, clock and readings\n"
        "  log --file BASE --period MINUTES           daily measurement log until stopped\n"
        "  publish --broker mqtt://HOST:PORT --prefix PREFIX --period SECONDS [--ha-discovery] ...\n"
        "                                             readings to an MQTT broker until stopped\n"
        "  plot ... | render ...                      drawn by zudured-draw\n"
        "  doctor                                     why the display cannot be reached, and the fixes\n"
        "zudured-cli COMMAND --help tells a command's names, ranges and an example.\n"
        "Exit codes: 0 done, 1 differences found, 2 usage error, 3 the display did not answer,\n"
        "4 link error, 5 file error, 6 probe fault (measure --fault-exit), 7 the display changed since\n"
        "the --base file was read (nothing written), 124 the --deadline passed, 130/143 interrupted by\n"
        "SIGINT/SIGTERM (any target cut short).\n"
        "\n"
        "Example, a nightly backup of a list of kilns, all lines at once:\n"
        "  zudured-cli --targets kilns.txt image read --out flash-$(date +%F).bin\n");
}
