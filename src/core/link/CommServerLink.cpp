#include "link/CommServerLink.h"

#include "plugins/PluginLoading.h"

std::unique_ptr<Transport> makeCommServerTransport(const TCommSetup &setup)
{
    return plugins::sharedInterface<CommServerLink>(QStringLiteral("zudured_commlink"),
                                                    QStringLiteral("comm server link"))
        .makeTransport(setup);
}
