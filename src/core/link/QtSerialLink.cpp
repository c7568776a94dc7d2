/*
 * Gets the Qt serial transport from its plugin; a plugin that fails to load ends in a LinkFailure
 * of kind Setup.
 */
#include "link/QtSerialLink.h"

#include "link/PluginTransport.h"

std::unique_ptr<Transport> makeQtSerialTransport(const TCommSetup &setup)
{
    return linkplugins::pluginTransport<QtSerialLink>(QStringLiteral("zudured_qtserial"),
                                               QStringLiteral("Qt serial port link"), setup);
}
