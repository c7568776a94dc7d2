/*
 * Forwards transport requests from the plugin interface to the TCP implementation.
 */
#pragma once

#include "link/CommServerLink.h"

// The comm server link plugin's object.
class CommServerLinkPlugin : public QObject, public CommServerLink {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID CommServerLink_iid)
    Q_INTERFACES(CommServerLink)

public:
    // The transport keeps a reference to `setup`, which must therefore outlive it.
    std::unique_ptr<Transport> makeTransport(const TCommSetup &setup) override
    {
        return makeTcpCommServerTransport(setup);
    }
};
