/*
 * Finds out step by step why a display cannot be reached and prints each finding, with a command
 * or advice where something is wrong. runDoctor gives every target its own Output and Doctor and
 * keeps the worst exit code. A serial target first goes through checkPort, where existence, access
 * rights and other holders are tested in that order, because each test means something only once
 * the one before has passed. checkDisplay then asks at the configured settings, and only if the
 * display is silent does scan try other ones. A comm server target goes straight to checkDisplay.
 */
#include "Doctor.h"

#include "ExitCode.h"
#include "Invocation.h"
#include "Output.h"
#include "PortFacts.h"
#include "StopSignal.h"
#include "TargetDevice.h"
#include "TargetSetup.h"
#include "SerialDevice.h"
#include "link/Transport.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace {
// The rates a display can be set to, the default first, and the addresses
// looked at when it does not answer as configured.
const int kStandardBauds[] = {57600, 38400, 19200, 9600, 4800, 2400, 1200, 115200};
constexpr int kScanAddressLast = 15;
// A scan exchange: one attempt, a short wait beyond the wire time (which
// the transport adds) and a short quiet time: a late reply carries its
// address, and another baud's is noise.
constexpr int kScanTimeoutMs = 40;
constexpr int kScanSettleMs = 20;

// The setup keeps its baud as a name with a separate custom value; messages and the scan need the
// plain number.
int baudOf(const TCommSetup &setup)
{
    return BaudFromName(setup.Baud, setup.CustomBaud);
}

QString settingsText(int baud, int address)
{
    return QStringLiteral("%1 baud, address %2").arg(baud).arg(address);
}

// Examines one target. The target and the output are held by reference and must outlive the
// object; the configured setup is a copy that stays unchanged, so messages can still quote it
// after a scan.
class Doctor {
public:
    Doctor(const Target &target, const TCommSetup &configured, Output &out)
        : m_target(target), m_configured(configured), m_out(out)
    {
    }

    ExitCode run()
    {
        if (m_target.kind == Target::SerialPort) {
            const ExitCode port = checkPort();
            if (port != ExitCode::Done)
                return port;
        }
        return checkDisplay();
    }

private:
    void ok(const QString &text) { m_out.line(QStringLiteral("ok: ") + text); }
    void warning(const QString &text) { m_out.line(QStringLiteral("warning: ") + text); }
    void problem(const QString &text) { m_out.line(QStringLiteral("problem: ") + text); }
    void fix(const QString &command) { m_out.line(QStringLiteral("  fix: ") + command); }
    // Continues a fix on the next line; the seven spaces match the width of "  fix: ", so the
    // texts line up.
    void then(const QString &text) { m_out.line(QStringLiteral("       ") + text); }

    // Returns LinkError at the first obstacle that keeps the port from being opened. Warnings
    // about ModemManager or the latency timer leave the result at Done, since the display may
    // still answer.
    ExitCode checkPort()
    {
        const QString &port = m_target.port;
        // A symbolic link whose target is gone counts as missing too, as happens to a by-id name
        // once the adapter is unplugged.
        if (!QFileInfo::exists(port)) {
            problem(QStringLiteral("%1 does not exist.").arg(port));
            const QStringList ports = portfacts::systemPorts();
            if (ports.isEmpty()) {
                fix(QStringLiteral("plug the USB adapter in (ls -l /dev/serial/by-id/ lists the adapters)"));
            } else {
                fix(QStringLiteral("choose one of the ports there are, e.g. zudured-cli --port %1 doctor").arg(ports.first()));
                for (const QString &other : ports)
                    then(other);
            }
            return ExitCode::LinkError;
        }
        const QStringList stable = portfacts::stableNames(port);
        if (stable.isEmpty())
            ok(QStringLiteral("%1 exists.").arg(port));
        else if (stable.contains(port))
            ok(QStringLiteral("%1 exists (a stable name).").arg(port));
        else
            ok(QStringLiteral("%1 exists; its stable name, the same after re-plugging, is %2").arg(port, stable.first()));

        const portfacts::Access access = portfacts::access(port);
        if (!access.allowed) {
            // Any other error is not a matter of rights, so advice about groups would not help;
            // the system's own text is shown instead.
            if (access.error != EACCES && access.error != EPERM) {
                problem(QStringLiteral("%1 cannot be checked: %2").arg(port, QString::fromLocal8Bit(std::strerror(access.error))));
                return ExitCode::LinkError;
            }
            // A session takes its groups at login. Someone added to the group later is listed in
            // it while running programs still lack it, so a new login is enough and usermod is not
            // needed.
            if (access.groupHasUser && !access.inGroupNow) {
                problem(QStringLiteral("%1 may be opened by the group %2, which %3 was added to after this session began.")
                            .arg(port, access.group, access.user));
                fix(QStringLiteral("log out and in again (or run: newgrp %1)").arg(access.group));
            } else {
                problem(QStringLiteral("%1 may not open %2: it belongs to the group %3, and %1 is not in it.")
                            .arg(access.user, port, access.group));
                // The -a matters: -G alone would replace the user's other supplementary groups
                // instead of adding this one.
                fix(QStringLiteral("sudo usermod -aG %1 %2").arg(access.group, access.user));
                then(QStringLiteral("then log out and in again"));
            }
            return ExitCode::LinkError;
        }
        ok(QStringLiteral("%1 may open %2.").arg(access.user, port));

        if (!checkFree(port))
            return ExitCode::LinkError;

        const QString name = portfacts::deviceName(port);
        const bool usb = name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM"));
        if (usb) {
            if (const auto modemManager = portfacts::modemManager()) {
                warning(QStringLiteral("ModemManager runs (pid %1) and may send modem commands to %2 when it is plugged in.")
                            .arg(modemManager->pid)
                            .arg(port));
                fix(QStringLiteral("sudo systemctl disable --now ModemManager"));
                then(QStringLiteral("(or a udev rule setting ENV{ID_MM_DEVICE_IGNORE}=\"1\" for the adapter)"));
            }
        }
        // Without a readable timer value nothing is said. A value of 16 warns of up to 16 ms more
        // per exchange; 1, the value the fix writes, or less is reported as ok.
        if (const auto timer = portfacts::latencyTimer(port)) {
            if (timer->ms > 1) {
                warning(QStringLiteral("the USB adapter holds received bytes up to %1 ms (its latency timer): each "
                                       "exchange with the display takes up to %1 ms longer.")
                            .arg(timer->ms));
                fix(QStringLiteral("echo 1 | sudo tee %1").arg(timer->file));
                then(QStringLiteral("(for good: the udev rule 99-zudured-usb-serial.rules sets it at every plug-in)"));
            } else {
                ok(QStringLiteral("the USB adapter's latency timer is %1 ms.").arg(timer->ms));
            }
        }
        return ExitCode::Done;
    }

    // Whether another program holds the port; opened and closed again as
    // the tool takes it.
    bool checkFree(const QString &port)
    {
        SerialDevice device;
        if (device.open(QFile::encodeName(port).constData())) {
            ok(QStringLiteral("no other program holds %1.").arg(port));
            return true;
        }
        // EWOULDBLOCK means a foreign lock only when it comes from the lock step; EBUSY counts at
        // whichever step it occurs. Other errors are reported as a failed opening, without looking
        // for a holder.
        const bool held = (device.failedStep() == SerialDevice::Step::Lock && device.error() == EWOULDBLOCK)
                          || device.error() == EBUSY;
        if (!held) {
            problem(QStringLiteral("%1 cannot be opened: %2").arg(port, QString::fromLocal8Bit(std::strerror(device.error()))));
            return false;
        }
        // The list can be empty although the port is held. The message then names no program, and
        // the fix falls back to fuser with sudo.
        const QList<portfacts::Holder> holders = portfacts::holders(port);
        QStringList names;
        for (const portfacts::Holder &holder : holders)
            names << QStringLiteral("%1 (pid %2)").arg(holder.name.isEmpty() ? QStringLiteral("?") : holder.name).arg(holder.pid);
        problem(names.isEmpty() ? QStringLiteral("another program holds %1.").arg(port)
                                : QStringLiteral("%1 is held by %2.").arg(port, names.join(QStringLiteral(", "))));
        // Only the first holder decides which fix is shown, though the message above names all
        // that were found. The service instance is named after the last part of the port's path.
        const bool server = !holders.isEmpty() && holders.first().name == QLatin1String("zudured-commserver");
        if (server)
            fix(QStringLiteral("reach the display through that comm server (--server HOST:PORT), or stop it: "
                               "sudo systemctl stop zudured-commserver@%1")
                    .arg(QFileInfo(port).fileName()));
        else if (!holders.isEmpty())
            fix(QStringLiteral("close that program, or end it: kill %1").arg(holders.first().pid));
        else
            fix(QStringLiteral("close the other program that uses the port (sudo fuser -v %1 names it)").arg(port));
        return false;
    }

    enum class Presence { Answers, Silent, LinkFailed };

    // Turns the outcome of one presence check into a value. begin() reports failure by exception,
    // so coming back from it means an answer. NoAnswer becomes Silent, other codes become
    // LinkFailed, and Interrupted is passed on so that a stop is not mistaken for a failed link.
    // linkError is filled only for LinkFailed and may be null, as in the scan.
    Presence presence(const TCommSetup &setup, QString *linkError = nullptr)
    {
        try {
            TargetDevice device(setup, m_out);
            device.begin(0);
            return Presence::Answers;
        } catch (const CliError &error) {
            if (error.code() == ExitCode::Interrupted)
                throw;
            if (error.code() == ExitCode::NoAnswer)
                return Presence::Silent;
            if (linkError)
                *linkError = error.text();
            return Presence::LinkFailed;
        }
    }

    // Done is returned only when the display answers as configured. A display found by the scan
    // still ends in NoAnswer, because the settings in use do not reach it.
    ExitCode checkDisplay()
    {
        const int baud = baudOf(m_configured);
        const int address = m_configured.Address;
        const QString where = m_target.kind == Target::SerialPort ? m_target.port : m_target.label;
        QString linkError;
        switch (presence(m_configured, &linkError)) {
        case Presence::Answers:
            ok(QStringLiteral("the display answers on %1 at %2, as configured.").arg(where, settingsText(baud, address)));
            return ExitCode::Done;
        case Presence::LinkFailed:
            problem(linkError);
            if (m_target.kind == Target::CommServer) {
                fix(QStringLiteral("start the comm server on %1: sudo systemctl start zudured-commserver@LINE "
                                   "(LINE: the port's name, e.g. ttyUSB0)").arg(m_target.host));
                then(QStringLiteral("and check that it listens where --server says (its --listen, 127.0.0.1:9099 by default)"));
            }
            return ExitCode::LinkError;
        case Presence::Silent:
            break;
        }
        // Silence instead of LinkFailed shows that the link was set up and only the display's
        // reply is missing, so the server can be ruled out as the cause.
        if (m_target.kind == Target::CommServer)
            ok(QStringLiteral("the comm server %1 answers and has its serial line.").arg(m_target.label));
        problem(QStringLiteral("no display answers on %1 at %2 (your settings).").arg(where, settingsText(baud, address)));
        m_out.line(QStringLiteral("  looking at the other standard bauds and addresses 0-%1\u2026").arg(kScanAddressLast));
        if (const auto found = scan(baud, address)) {
            m_out.line(QStringLiteral("found: a display answers at %1: your settings say %2.")
                           .arg(settingsText(found->first, found->second), settingsText(baud, address)));
            // The port field holds a device path for a serial target and the network port for a
            // comm server, hence the two forms.
            const QString target = m_target.kind == Target::SerialPort ? QStringLiteral("--port ") + m_target.port
                                                                       : QStringLiteral("--server %1:%2").arg(m_target.host, m_target.port);
            // Builds a command that tests the discovery with probe: a display found at 9600 and
            // address 3 gives "--baud 9600 --address 3 probe".
            fix(QStringLiteral("zudured-cli %1 --baud %2 --address %3 probe")
                    .arg(target)
                    .arg(found->first)
                    .arg(found->second));
            then(QStringLiteral("and in the tool: \"Setup\" > \"Comm\", Baud %1, Address %2")
                     .arg(found->first)
                     .arg(found->second));
        } else {
            m_out.line(QStringLiteral("found: no display answers at any standard baud and address 0-%1.").arg(kScanAddressLast));
            fix(QStringLiteral("check that the display is on and wired to this port (RX and TX crossed, the "
                               "ground connected), and its baud and address in its own menu"));
        }
        return ExitCode::NoAnswer;
    }

    // Returns the first baud and address that answer, in that order, or nullopt. With a standard
    // baud and an address up to 15 configured, it makes at most 8 x 16 - 1 = 127 checks; with both
    // outside the lists, 9 x 17 - 1 = 152.
    std::optional<std::pair<int, int>> scan(int configuredBaud, int configuredAddress)
    {
        TCommSetup setup = m_configured;
        setup.Retrying = 1;
        setup.TimeOut = kScanTimeoutMs;
        setup.SettleTime = kScanSettleMs;
        // The configured address goes first and is left out of the loop, so it is not asked twice;
        // it may lie above 15. For address 2 the order is 2, 0, 1, 3 and on to 15. The bauds below
        // are arranged the same way.
        QList<int> addresses{configuredAddress};
        for (int a = 0; a <= kScanAddressLast; ++a)
            if (a != configuredAddress)
                addresses << a;
        QList<int> bauds{configuredBaud};
        for (const int b : kStandardBauds)
            if (b != configuredBaud)
                bauds << b;
        // The configured address at every baud first (a wrong baud is the
        // most common), then each other address, at the configured baud
        // first.
        for (const int address : addresses) {
            for (const int baud : bauds) {
                // checkDisplay has already asked at this pair, with the configured timing. With
                // 57600 and address 2 configured, the scan therefore starts at 38400 and address
                // 2.
                if (baud == configuredBaud && address == configuredAddress)
                    continue;
                // Checked before each exchange, so a stop request need not wait for the whole
                // scan.
                stopsignal::checkpoint();
                setup.Baud = QString::number(baud);
                setup.Address = uint8_t(address);
                // A failed link counts like silence here, and the scan moves on to the next pair.
                if (presence(setup) == Presence::Answers)
                    return std::make_pair(baud, address);
            }
        }
        return std::nullopt;
    }

    const Target &m_target;
    const TCommSetup m_configured;
    Output &m_out;
};
} // namespace

ExitCode runDoctor(const Invocation &inv, const CliSettings &settings)
{
    // Targets and link settings arrive in fields of their own, so giving them does not trip this
    // check.
    if (!inv.words.isEmpty() || !inv.options.isEmpty())
        usageError(QStringLiteral("usage: doctor (takes no words or options of its own)"));
    ExitCode worst = ExitCode::Done;
    const bool several = inv.targets.size() > 1;
    for (const Target &target : inv.targets) {
        Output out(false, several, &target);
        // Caught inside the loop: a target that fails with a CliError adds its code to the worst
        // one, and the remaining targets are still examined.
        try {
            worst = worse(worst, Doctor(target, setupFor(target, settings, inv.link), out).run());
        } catch (const CliError &error) {
            out.error(error.text());
            worst = worse(worst, error.code());
        }
    }
    return worst;
}
