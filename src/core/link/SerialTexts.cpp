/*
 * Checks the port name and rate of a set-up and words serial port failures for the operator.
 * portLocation() and bitRate() throw a LinkFailure of kind Setup themselves, so a transport calls
 * them before it opens the port. The other functions return a text or a kind for the caller to put
 * into its own LinkFailure. openFailure() and openFailureKind() sort the same error numbers and
 * must change together, or text and kind would disagree.
 */
#include "link/SerialTexts.h"

#include "link/Transport.h"

#include <cerrno>
#include <cstring>

namespace serialtext {

QString portLocation(const TCommSetup &setup)
{
    const QString name = setup.COMPort.trimmed();
    if (name.isEmpty())
        throw LinkFailure(LinkErrorKind::Setup, QStringLiteral("No serial port is selected."));
    // "ttyUSB0" becomes "/dev/ttyUSB0"; a full path, such as a by-id name, already starts with '/'
    // and is kept as it is.
    return name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
}

int bitRate(const TCommSetup &setup)
{
    const int baud = BaudFromName(setup.Baud, setup.CustomBaud);
    if (baud <= 0)
        throw LinkFailure(LinkErrorKind::Setup, QStringLiteral("The baud rate %1 is not valid.").arg(baud));
    return baud;
}

QString missing(const QString &location)
{
    return QStringLiteral("The serial port %1 does not exist. Check the port name in the link setup and that the "
                          "adapter is plugged in.")
        .arg(location);
}

QString busy(const QString &location)
{
    return QStringLiteral("The serial port %1 is busy: another program is using it. Close that program and try "
                          "again.")
        .arg(location);
}

QString lost(const QString &location)
{
    return QStringLiteral("The connection to the device was lost: the serial port %1 went away (adapter unplugged "
                          "or device switched off?). Check the connection and try again.")
        .arg(location);
}

QString cannotOpen(const QString &location, const QString &reason)
{
    // Both marks are filled in one pass, so a "%2" inside the location is not taken for a mark.
    return QStringLiteral("The serial port %1 cannot be opened: %2").arg(location, reason);
}

QString lineRefused(const QString &location, int baud, const QString &reason)
{
    return QStringLiteral("The serial port %1 does not accept %2 baud, 8 data bits, even parity, 1 stop bit: %3")
        .arg(location)
        .arg(baud)
        .arg(reason);
}

QString writeTimedOut(const QString &location)
{
    return QStringLiteral("Writing to the serial port %1 timed out.").arg(location);
}

QString openFailure(const QString &location, int error)
{
    switch (error) {
    // A node with no device behind it (ENODEV, ENXIO) is reported like a node that is not there
    // (ENOENT).
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return missing(location);
    case EACCES:
    case EPERM:
        return SerialPermissionText(location, FileGroupName(location));
    case EBUSY:
        return busy(location);
    default:
        // strerror() answers in the encoding of the locale, hence fromLocal8Bit().
        return cannotOpen(location, QString::fromLocal8Bit(std::strerror(error)));
    }
}

LinkErrorKind openFailureKind(int error)
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return LinkErrorKind::Missing;
    case EACCES:
    case EPERM:
        return LinkErrorKind::NoPermission;
    case EBUSY:
        return LinkErrorKind::Busy;
    // Any other error, EIO for example, is Refused here and gets the cannotOpen() text with the
    // system's own words above.
    default:
        return LinkErrorKind::Refused;
    }
}

} // namespace serialtext
