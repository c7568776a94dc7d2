/*
 * Tries a set of link settings by opening a separate link, reading parameter 0 and comparing it
 * with the display's signature. Failure to open, silence, a foreign signature and a link lost
 * midway each become a result with its own text.
 */
#include "device/LinkCheck.h"

#include "device/DeviceSession.h"
#include "link/LinkHost.h"

#include <algorithm>

namespace {
// The check tells its own story: nothing goes to the status memo or a box.
class QuietHost : public LinkHost {
public:
    void appendStatus(const QString &) override {}
    void showConnectError(const QString &) override {}
    void setBusyCursor(bool) override {}
};

QString linkName(const TCommSetup &setup)
{
    if (setup.isCommServer())
        return QStringLiteral("the comm server %1:%2").arg(setup.TCPHost, setup.TCPPort);
    return QStringLiteral("%1 at %2 baud").arg(setup.COMPort, setup.Baud == QLatin1String("Custom")
                                                                    ? QString::number(setup.CustomBaud)
                                                                    : setup.Baud);
}
} // namespace

LinkCheckResult checkLink(TCommSetup setup, const TransportFactory &factory)
{
    // A setting of 0 is raised to one attempt and 7 is cut to 3; the server wait below is only
    // ever lowered. The settings are a copy, so the caller's stay as they were.
    setup.Retrying = std::clamp<uint8_t>(setup.Retrying, 1, kLinkCheckAttempts);
    setup.ServerWait = std::min(setup.ServerWait, kLinkCheckServerWaitS);
    setup.LinkOpen = false;
    QuietHost host;
    DeviceLink link(setup, host);
    link.setTransportFactory(factory);
    DeviceSession session(link);
    const QString where = linkName(setup);
    const QString unit = QStringLiteral("address %1").arg(setup.Address);
    try {
        // The operation is opened directly instead of through run(), whose waitForDevice() would
        // poll until told to stop, and QuietHost offers no one to do that.
        DeviceOperation operation(link);
        if (!operation)
            return {false, QStringLiteral("Cannot open %1: %2").arg(where, link.lastOpenError())};
        const DeviceResult<uint8_t> signature = session.readParam(0);
        if (!signature)
            return {false, QStringLiteral("No answer from %1 on %2.").arg(unit, where)};
        // An answer with another signature is told apart from silence, because it shows that
        // something does reply at this address.
        if (*signature != DeviceLink::DeviceSignature)
            return {false, QStringLiteral("A device at %1 on %2 answered, but not as a ZAV display "
                                          "(signature %3, expected %4).")
                               .arg(unit, where)
                               .arg(*signature)
                               .arg(DeviceLink::DeviceSignature)};
        return {true, QStringLiteral("ZAV display found at %1 on %2.").arg(unit, where)};
    } catch (const LinkAbandoned &error) {
        return {false, QStringLiteral("The link to %1 failed: %2").arg(where, error.text())};
    }
}
