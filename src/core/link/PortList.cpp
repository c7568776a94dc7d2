/*
 * Turns a plain list of serial ports into names to show, store and look up. byIdLinks() maps each
 * device to a stable link path and attachByIdNames() puts those paths into the entries. That has
 * to happen before sorting or choosing a default, because entryName() prefers byIdPath and both of
 * these go by its answer.
 */
#include "link/PortList.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace ports {

QString byIdFolder()
{
    return QStringLiteral("/dev/serial/by-id");
}

QHash<QString, QString> byIdLinks(const QString &folder)
{
    QHash<QString, QString> links;
    // A link to a device node counts as a system file for QDir, so QDir::System is needed to list
    // it. Sorting by name decides which link wins below.
    const QFileInfoList found = QDir(folder).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &link : found) {
        if (!link.isSymLink())
            continue;
        // Empty for a link whose target is gone; such a link is skipped.
        const QString device = link.canonicalFilePath();
        if (!device.isEmpty() && !links.contains(device))
            links.insert(device, link.absoluteFilePath());
    }
    return links;
}

void attachByIdNames(QList<PortEntry> &entries, const QHash<QString, QString> &links)
{
    for (PortEntry &entry : entries) {
        // Both sides of the match are canonical paths, so a location that is itself a link still
        // finds its device. An entry without a match has any earlier byIdPath cleared.
        const QString device = QFileInfo(entry.systemLocation).canonicalFilePath();
        entry.byIdPath = device.isEmpty() ? QString() : links.value(device);
    }
}

QString entryName(const PortEntry &entry)
{
    return entry.byIdPath.isEmpty() ? entry.portName : entry.byIdPath;
}

QString entryDetails(const PortEntry &entry)
{
    QStringList parts;
    if (!entry.byIdPath.isEmpty())
        parts << entry.portName;
    // A maker equal to the description is shown once: "ttyUSB0, FT232R USB UART, FTDI" has three
    // different parts, while "FTDI" given twice yields one.
    for (const QString &part : {entry.description, entry.manufacturer})
        if (!part.trimmed().isEmpty() && !parts.contains(part.trimmed()))
            parts << part.trimmed();
    if (!entry.serialNumber.trimmed().isEmpty())
        parts << QStringLiteral("serial ") + entry.serialNumber.trimmed();
    return parts.join(QStringLiteral(", "));
}

QList<PortEntry> sortedEntries(QList<PortEntry> entries)
{
    // Stable, so entries whose names differ only in letter case keep their incoming order.
    std::stable_sort(entries.begin(), entries.end(), [](const PortEntry &a, const PortEntry &b) {
        return entryName(a).compare(entryName(b), Qt::CaseInsensitive) < 0;
    });
    return entries;
}

QString defaultPortName(const QList<PortEntry> &sorted)
{
    const auto usb = std::find_if(sorted.begin(), sorted.end(), [](const PortEntry &e) { return e.usb; });
    if (usb != sorted.end())
        return entryName(*usb);
    return sorted.isEmpty() ? QString() : entryName(sorted.first());
}

int findEntry(const QList<PortEntry> &entries, const QString &name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return -1;
    const auto same = [&wanted](const QString &text) {
        return !text.isEmpty() && text.compare(wanted, Qt::CaseInsensitive) == 0;
    };
    for (int i = 0; i < entries.size(); ++i) {
        const PortEntry &e = entries.at(i);
        // Empty fields never match, and the first matching entry in list order wins.
        if (same(entryName(e)) || same(e.portName) || same(e.systemLocation))
            return i;
    }
    return -1;
}

} // namespace ports
