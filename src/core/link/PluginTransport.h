#pragma once

#include "link/LinkError.h"
#include "link/Transport.h"
#include "plugins/PluginLoading.h"

#include <memory>

namespace linkplugins {

// A transport made by the link plugin lib`name`.so; a plugin that cannot
// be loaded is a setup fault of the link, reported like any other.
template <class LinkPlugin>
std::unique_ptr<Transport> pluginTransport(const QString &name, const QString &what, const TCommSetup &setup)
{
    QString error;
    LinkPlugin *plugin = plugins::sharedInterface<LinkPlugin>(name, what, error);
    if (!plugin)
        throw LinkFailure(LinkErrorKind::Setup, error);
    return plugin->makeTransport(setup);
}

} // namespace linkplugins
