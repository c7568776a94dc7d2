/*
 * Keeps the help text of the command-line tool's commands in one table and hands out the text for
 * a command name. The table is constant and is filled once during static initialization, so
 * commandHelp() only looks things up and formats nothing. Because of that, it must not be called
 * from the static initializers of other source files, which may run before the table exists.
 */
#include "CommandHelp.h"

#include <QMap>

namespace {
// Each key is the command word as typed, and each value is the complete text ready to print, from
// "Usage:" to the last line break. The neighbouring literals join into one string, so a line
// without its \n runs into the next. Line widths and option columns are laid out by hand with
// spaces. If a key appeared twice, the later entry would replace the earlier one. Texts such as
// "$(date +%F)" are meant literally, so print the result as data and not as a format string.
// Ranges and exit codes are written out here as plain text and follow no constant: the years
// 2000-2099 under "clock", for example, repeat the limits in refuseYearOutsideRange and have to be
// changed together with them.
const QMap<QString, QString> kHelp = {
    {QStringLiteral("probe"),
     QStringLiteral("Usage: zudured-cli [TARGET...] probe [--wait SECONDS]\n"
                    "Exit 0 when the display answers its presence check within SECONDS (3, 0-3600);\n"
                    "meanwhile a port that appears and a comm server that starts are tried again.\n"
                    "\n"
                    "Example:\n"
                    "  zudured-cli --port /dev/ttyUSB0 probe --wait 30 && echo kiln ready\n")},
    {QStringLiteral("params"),
     QStringLiteral("Usage: zudured-cli [TARGET...] params get\n"
                    "       zudured-cli [TARGET...] params set NAME=VALUE...\n"
                    "       zudured-cli [TARGET...] params load FILE.val | params save FILE.val\n"
                    "The display's nine parameters; the six settings can be written:\n"
                    "  ID, Version, Revision        read only\n"
                    "  SpeedBright, SpeedScroll     10-200\n"
                    "  MaxBright                    0-11\n"
                    "  DelayTX, TimeOutRX           0-100\n"
                    "  SendCR                       0-1\n"
                    "A value outside its range is refused before anything is sent (exit 2 on the command\n"
                    "line, 5 in a file). save keeps an old file as .BAK.\n"
                    "\n"
                    "Example:\n"
                    "  zudured-cli --port /dev/ttyUSB0 params set MaxBright=6 SpeedScroll=120\n")},
    {QStringLiteral("clock"),
     QStringLiteral("Usage: zudured-cli [TARGET...] clock get | clock sync\n"
                    "get prints the display's clock as YYYY-MM-DDTHH:MM; sync sets it to this PC's local\n"
                    "time (years 2000-2099 only) and prints it.\n"
                    "\n"
                    "Example:\n"
                    "  zudured-cli --targets kilns.txt clock sync\n")},
    {QStringLiteral("measure"),
     QStringLiteral("Usage: zudured-cli [TARGET...] measure [--watch SECONDS [--count N]] [--csv [--no-header]]\n"
                    "                                       [--fault-exit]\n"
                    "Temp (degrees C), RH and EMC (%) and the probe state (active or error).\n"
                    "  --watch SECONDS   every SECONDS (1-86400) counted from the start, until stopped\n"
                    "  --count N         N rounds, then end\n"
                    "  --csv             target,time,Temp,RH,EMC,state rows; times ISO 8601 with offset\n"
                    "  --no-header       CSV rows only\n"
                    "  --fault-exit      exit 6 when a probe reports a fault\n"
                    "\n"
                    "Example:\n"
                    "  zudured-cli --port /dev/ttyUSB0 measure --watch 60 --csv >> kiln1.csv\n")},
    {QStringLiteral("page"),
     QStringLiteral("Usage: zudured-cli [TARGET...] page read ascii|strings|N --out FILE|-\n"
                    "       zudured-cli [TARGET...] page write ascii|strings|N --in FILE\n"
                    "One 512-byte flash page (N 0-31; ascii and strings are the settings file's pages,\n"
                    "28 and 29 by default). --out - writes to standard output.\n"
                    "Before a write the display's page is read: a page it holds already is not written.\n"
                    "  --base FILE   the page as read before (page read, read-all): when the display's page\n"
                    "                has changed since, nothing is written and the exit code is 7\n"
                    "  --force       write without reading first\n"
                    "\n"
                    "Example:\n"
                    "  zudured-cli --port /dev/ttyUSB0 page read ascii --out charset.bin\n")},
    {QStringLiteral("image"),
     QStringLiteral("Usage: zudured-cli [TARGET...] image read [--pages A-B] --out FILE|-\n"
                    "       zudured-cli [TARGET...] image write [--pages A-B] --in FILE\n"
                    "       zudured-cli [TARGET...] image compare [--pages A-B] --in FILE\n"
                    "Flash pages A to B (0-31, all by default) as a BIN image. compare lists each page that\n"
                    "differs and exits 1 when any does. write reads the pages first and writes only those\n"
                    "that differ; with --base FILE (the pages as read before) it writes nothing and exits 7\n"
                    "when the display changed any of them since; --force writes every page unread.\n"
                    "\n"
                    "Example:\n"
                    "  zudured-cli --targets kilns.txt image read --out flash-$(date +%F).bin\n")},
    {QStringLiteral("read-all"),
     QStringLiteral("Usage: zudured-cli [TARGET...] read-all --out DIR\n"
                    "What the tool's Read All reads, in its order: the parameters into DIR/params.val, the\n"
                    "character set and display program pages into DIR/ascii.bin and DIR/strings.bin, and\n"
                    "the clock and the readings on standard output (the keys of clock get and measure).\n"
                    "DIR is made when missing; files there are kept as .BAK. A part that fails is said on\n"
                    "standard error and the next one is read; the exit code is the worst part's. With\n"
                    "several targets each gets DIR-NAME.\n"
                    "\n"
                    "Example:\n"
                    "  zudured-cli --port /dev/ttyUSB0 read-all --out kiln1-$(date +%F)\n")},
    {QStringLiteral("doctor"),
     QStringLiteral("Usage: zudured-cli [TARGET...] doctor\n"
                    "Tells in plain words why the display cannot be reached, each finding with the command\n"
                    "that fixes it: whether the port exists (and its stable name under /dev/serial/by-id/),\n"
                    "whether you may open it (its group, the usermod line), whether another program holds\n"
                    "it (name and pid), ModemManager, the USB adapter's latency timer, whether the comm\n"
                    "server answers and has its line; last whether the display answers at the configured\n"
                    "baud and address, and if not, at which other standard baud and address 0-15 it does.\n"
                    "Exit 0 only when the display answers as configured; 4 when the port or comm server\n"
                    "cannot be used, 3 when the display does not answer as configured.\n"
                    "\n"
                    "Example:\n"
                    "  zudured-cli --port /dev/ttyUSB0 --baud 57600 --address 1 doctor\n")},
    {QStringLiteral("log"),
     QStringLiteral("Usage: zudured-cli [TARGET...] log --file BASE --period MINUTES\n"
                    "The tool's daily measurement files BASE_yyyy_MM_dd.log: a line at once, then every\n"
                    "MINUTES (1-1440) until Ctrl+C or SIGTERM.\n"
                    "\n"
                    "Example:\n"
                    "  zudured-cli --port /dev/ttyUSB0 log --file /srv/kiln1/RurarAde.log --period 10\n")},
    {QStringLiteral("publish"),
     QStringLiteral("Usage: zudured-cli [TARGET...] publish --broker mqtt://HOST[:PORT] [--prefix PREFIX]\n"
                    "                                       [--period SECONDS] [--count N] [--ha-discovery] ...\n"
                    "Reads every target each period, side by side, and publishes to an MQTT broker (QoS 1)\n"
                    "until Ctrl+C or SIGTERM, which set every target's availability offline:\n"
                    "  PREFIX/NAME/state          the record of measure --json; a display that does not\n"
                    "                             answer gives state offline, null readings and its error\n"
                    "  PREFIX/NAME/availability   online or offline, retained; offline too when the\n"
                    "                             publisher goes away (last will)\n"
                    "NAME is the target's name in the target list, else its port's file name or HOST:PORT.\n"
                    "  --broker URL          mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT] (8883, TLS)\n"
                    "  --prefix PREFIX       first part of the topics (zudured)\n"
                    "  --period SECONDS      0.1-86400 (10), counted from the start\n"
                    "  --count N             N rounds, then wait up to 10 s for the broker to take them\n"
                    "  --ha-discovery        Home Assistant discovery configs (homeassistant/sensor/...)\n"
                    "  --ca-file FILE        mqtts: the CA certificates (the system's by default)\n"
                    "  --credentials FILE    the broker login: lines user=NAME and password=SECRET;\n"
                    "                        else ZUDURED_MQTT_USER and ZUDURED_MQTT_PASSWORD\n"
                    "  --client-id ID        each target connects as ID-NAME (zudured-HOSTNAME)\n"
                    "  --queue-limit N       readings kept per target while the broker is away (10000)\n"
                    "Readings wait in $XDG_STATE_HOME/zudured/publish (~/.local/state/...) until the broker\n"
                    "acknowledged them, and go in order when it is back; when the queue is full the oldest\n"
                    "is dropped and counted on standard error.\n"
                    "\n"
                    "Example:\n"
                    "  zudured-cli --targets kilns.txt publish --broker mqtt://localhost:1883 --prefix plant/kilns\n")},
};
} // namespace

// The name must match a key exactly, including case and hyphens: "read-all" finds its text,
// "Read-All" or "readall" does not. Only the command word itself is looked up, so "clock get"
// finds nothing while "clock" covers both of its verbs.
QString commandHelp(const QString &command)
{
    // An unknown name gives a null QString and not an error, so a caller can tell it by isEmpty(),
    // as no entry in the table is empty. The lookup adds nothing to the map, and returning by
    // value is cheap because QString shares its data until one copy is changed.
    return kHelp.value(command);
}
