/*
 * Asks a plugin for the serial ports, adds their by-id names and returns them sorted; without the
 * plugin the list is empty.
 */
#include "dialogs/SystemPorts.h"

#include "link/SystemPortList.h"
#include "plugins/PluginLoading.h"

#include <QtGlobal>

QList<PortEntry> systemPorts()
{
    // Kept between calls, so the plugin is loaded once; after a failed load it stays null and the
    // next call tries again.
    static SystemPortList *list = nullptr;
    if (!list) {
        QString error;
        list = plugins::loadInterface<SystemPortList>(plugins::coreFolder(), QStringLiteral("zudured_portlist"), error);
        // The port can still be typed by name.
        if (!list) {
            qWarning("zudured: the system's port list cannot be loaded: %s", qPrintable(error));
            return {};
        }
    }
    QList<PortEntry> entries = list->availablePorts();
    ports::attachByIdNames(entries, ports::byIdLinks(ports::byIdFolder()));
    return ports::sortedEntries(entries);
}
