/*
 * Declares the Qt plugin object that hands out the system's serial ports as PortEntry records.
 */
#pragma once

#include "link/SystemPortList.h"

// The port list plugin's object.
class SerialPortListPlugin : public QObject, public SystemPortList {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SystemPortList_iid)
    Q_INTERFACES(SystemPortList)

public:
    QList<PortEntry> availablePorts() override;
};
