#include "link/CommServerLink.h"

#include "settings/ZavError.h"
#include "plugins/PluginLoading.h"

#include <mutex>

std::unique_ptr<Transport> makeCommServerTransport(const TCommSetup &setup)
{
    // Links on several threads may open at once; a failed load is tried
    // again at the next open.
    static std::mutex mutex;
    static CommServerLink *link = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!link) {
            QString error;
            link = plugins::loadInterface<CommServerLink>(plugins::coreFolder(), QStringLiteral("zudured_commlink"),
                                                          error);
            if (!link)
                throw ZavError(QStringLiteral("The comm server link cannot be loaded: ") + error);
        }
    }
    return link->makeTransport(setup);
}
