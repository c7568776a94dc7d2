/*
 * Works out which displays a run talks to and with what link settings. loadSettings() starts from
 * the defaults and lays a settings file over them where one applies; resolveTargets() falls back
 * to the display those settings describe when none was named; setupFor() then builds one target's
 * setup from the settings, the target and the command line's options, the later ones winning. The
 * targets of a target list must already be in the invocation when loadSettings() runs, since it
 * decides by them whether the default file is needed.
 */
#include "TargetSetup.h"

#include "ExitCode.h"
#include "settings/IniFile.h"
#include "link/Transport.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString kComm = QStringLiteral("Comm");
const QString kBlock = QStringLiteral("Block");
constexpr int kDefaultRetries = 3;
constexpr int kPageCount = 32;

// The tool's working folder, without creating it.
QString toolWorkingDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
           + QStringLiteral("/VARTO Vazidariva/Zudured");
}

// A bare name such as "shop.cli" is looked up in the working folder; anything with a folder in it,
// even "./shop.cli", is taken as given.
QString settingsPath(const QString &name)
{
    if (QFileInfo(name).fileName() == name)
        return toolWorkingDir() + QLatin1Char('/') + name;
    return name;
}

uint8_t pageSetting(const TIniFile &ini, const QString &key, uint8_t fallback)
{
    // Checked as an int before it is narrowed: 256 as a uint8_t would be 0 and pass for a page. 31
    // is the last one taken.
    const int page = ini.ReadInteger(kBlock, key, fallback);
    return page >= 0 && page < kPageCount ? uint8_t(page) : fallback;
}

// Each key's current value is its own default, so a key the file leaves out keeps what the
// settings held before.
void readSettings(const TIniFile &ini, CliSettings &s)
{
    TCommSetup &c = s.comm;
    c.Type = uint8_t(ini.ReadInteger(kComm, QStringLiteral("Type"), c.Type));
    c.COMPort = ini.ReadString(kComm, QStringLiteral("COMPort"), c.COMPort);
    c.TCPHost = ini.ReadString(kComm, QStringLiteral("TCPHost"), c.TCPHost);
    c.TCPPort = ini.ReadString(kComm, QStringLiteral("TCPPort"), c.TCPPort);
    c.Baud = ini.ReadString(kComm, QStringLiteral("Baud"), c.Baud);
    c.CustomBaud = ini.ReadInteger(kComm, QStringLiteral("CustomBaud"), c.CustomBaud);
    c.Address = uint8_t(ini.ReadInteger(kComm, QStringLiteral("Address"), c.Address));
    c.TimeOut = uint16_t(ini.ReadInteger(kComm, QStringLiteral("TimeOut"), c.TimeOut));
    c.Retrying = uint8_t(ini.ReadInteger(kComm, QStringLiteral("Retrying"), c.Retrying));
    c.SettleTime = SettleTimeSetting(ini.ReadInteger(kComm, QStringLiteral("SettleTime"), c.SettleTime));
    c.MaskZuduredAddress = uint8_t(ini.ReadInteger(kComm, QStringLiteral("MaskZuduredAddress"), c.MaskZuduredAddress));
    c.ComParam = uint8_t(ini.ReadInteger(kComm, QStringLiteral("ComParam"), c.ComParam));
    c.ComMeasure = uint8_t(ini.ReadInteger(kComm, QStringLiteral("ComMeasure"), c.ComMeasure));
    c.ComTimePC = uint8_t(ini.ReadInteger(kComm, QStringLiteral("ComTimePC"), c.ComTimePC));
    c.ComGetFlash = uint8_t(ini.ReadInteger(kComm, QStringLiteral("ComGetFlash"), c.ComGetFlash));
    c.ComPutFlash = uint8_t(ini.ReadInteger(kComm, QStringLiteral("ComPutFlash"), c.ComPutFlash));
    c.LenByteGet = ini.ReadInteger(kComm, QStringLiteral("LenByteGet"), c.LenByteGet);
    c.LenBytePut = ini.ReadInteger(kComm, QStringLiteral("LenBytePut"), c.LenBytePut);
    c.ServerWait = ServerWaitSetting(ini.ReadInteger(kComm, QStringLiteral("ServerWait"), c.ServerWait));
    s.asciiTabPage = pageSetting(ini, QStringLiteral("AsciiTab"), s.asciiTabPage);
    s.programPage = pageSetting(ini, QStringLiteral("Program"), s.programPage);
}

// The standard names go to the settings as they are; any other rate as
// "Custom" with that rate.
void setBaud(TCommSetup &c, int baud)
{
    const QString name = QString::number(baud);
    // An unknown name reads as 9600, so only a standard name gives its own rate back.
    if (BaudFromName(name, 0) == baud) {
        c.Baud = name;
    } else {
        // 12345, for one, ends here: its name reads as 9600, which is not the rate asked for.
        c.Baud = QStringLiteral("Custom");
        c.CustomBaud = baud;
    }
}
} // namespace

CliSettings loadSettings(const Invocation &inv)
{
    CliSettings settings;
    // Set before the file is read, so that a Retrying key there overrides it and a run without a
    // file still has it.
    settings.comm.Retrying = kDefaultRetries;
    QString path;
    // A file asked for is read even when targets are given; the default one only when nothing else
    // names a display.
    if (!inv.settingsFile.isEmpty())
        path = settingsPath(inv.settingsFile);
    else if (inv.targets.isEmpty())
        path = settingsPath(QStringLiteral("zudured.cli"));
    else
        return settings;

    const QFileInfo info(path);
    // Only a missing default file is a usage error, since then nothing says which display is
    // meant.
    if (!info.exists()) {
        if (inv.settingsFile.isEmpty())
            usageError(QStringLiteral("no display named: give --port PATH or --server HOST:PORT (no settings file %1)")
                           .arg(path));
        throw CliError(ExitCode::FileError, QStringLiteral("the settings file %1 does not exist").arg(path));
    }
    if (!info.isFile() || !info.isReadable())
        throw CliError(ExitCode::FileError, QStringLiteral("the settings file %1 cannot be read").arg(path));
    readSettings(TIniFile(path), settings);
    settings.fromFile = true;
    return settings;
}

QList<Target> resolveTargets(const Invocation &inv, const CliSettings &settings)
{
    if (!inv.targets.isEmpty())
        return inv.targets;
    const TCommSetup &c = settings.comm;
    if (c.isCommServer())
        return {Target::server(c.TCPHost + QLatin1Char(':') + c.TCPPort)};
    // "ttyUSB0" becomes "/dev/ttyUSB0"; a name that starts with a slash stays.
    QString port = c.COMPort.trimmed();
    if (!port.startsWith(QLatin1Char('/')))
        port = QStringLiteral("/dev/") + port;
    return {Target::serial(port)};
}

TCommSetup setupFor(const Target &target, const CliSettings &settings, const LinkOptions &options)
{
    TCommSetup c = settings.comm;
    // The target decides the type, not the file: a serial target stays serial even if the settings
    // describe a comm server.
    c.Type = target.kind == Target::CommServer ? 1 : 0;
    if (target.kind == Target::CommServer) {
        c.TCPHost = target.host;
        c.TCPPort = target.port;
    } else {
        c.COMPort = target.port;
    }
    if (options.address)
        c.Address = uint8_t(*options.address);
    if (options.baud)
        setBaud(c, *options.baud);
    if (options.timeoutMs)
        c.TimeOut = uint16_t(*options.timeoutMs);
    if (options.retries)
        c.Retrying = uint8_t(*options.retries);
    if (options.settleMs)
        c.SettleTime = uint16_t(*options.settleMs);
    if (options.serverWaitS)
        c.ServerWait = uint16_t(*options.serverWaitS);
    return c;
}
