#include "link/QtSerialLink.h"

#include "settings/ZavError.h"
#include "plugins/PluginLoading.h"

#include <mutex>

std::unique_ptr<Transport> makeQtSerialTransport(const TCommSetup &setup)
{
    // As the comm server link: loaded once, a failed load tried again at
    // the next open.
    static std::mutex mutex;
    static QtSerialLink *link = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!link) {
            QString error;
            link = plugins::loadInterface<QtSerialLink>(plugins::coreFolder(), QStringLiteral("zudured_qtserial"),
                                                        error);
            if (!link)
                throw ZavError(QStringLiteral("The Qt serial port link cannot be loaded: ") + error);
        }
    }
    return link->makeTransport(setup);
}
