#include "link/QtSerialLink.h"

#include "plugins/PluginLoading.h"

std::unique_ptr<Transport> makeQtSerialTransport(const TCommSetup &setup)
{
    return plugins::sharedInterface<QtSerialLink>(QStringLiteral("zudured_qtserial"),
                                                  QStringLiteral("Qt serial port link"))
        .makeTransport(setup);
}
