#pragma once

#include "link/Transport.h"

#include <QObject>

// The comm server transport needs Qt Network, so it lives in a plugin of
// its own (libzudured_commlink.so, see plugins/PluginLoading.h), loaded at
// the first open of a link to a comm server; makeCommServerTransport()
// loads it. The interface id names its version; a change to this
// interface, to Transport or to TCommSetup needs a new one.
class CommServerLink {
public:
    virtual ~CommServerLink() = default;
    virtual std::unique_ptr<Transport> makeTransport(const TCommSetup &setup) = 0;
};
#define CommServerLink_iid "org.zudured.CommServerLink/1"
Q_DECLARE_INTERFACE(CommServerLink, CommServerLink_iid)

// Inside the plugin: the transport over a TCP socket.
std::unique_ptr<Transport> makeTcpCommServerTransport(const TCommSetup &setup);
