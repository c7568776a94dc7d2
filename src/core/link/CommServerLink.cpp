/*
 * Gets a comm server transport from its plugin, which keeps Qt Network out of this code.
 */
#include "link/CommServerLink.h"

#include "link/PluginTransport.h"

std::unique_ptr<Transport> makeCommServerTransport(const TCommSetup &setup)
{
    return linkplugins::pluginTransport<CommServerLink>(QStringLiteral("zudured_commlink"),
                                                        QStringLiteral("comm server link"), setup);
}
