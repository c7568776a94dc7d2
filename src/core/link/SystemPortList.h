#pragma once

#include "link/PortList.h"

#include <QObject>

// The serial ports the system lists, through Qt Serial Port and libudev: a
// plugin of its own (libzudured_portlist.so, see plugins/PluginLoading.h),
// loaded when the list is first wanted. The interface id names its version.
class SystemPortList {
public:
    virtual ~SystemPortList() = default;
    // The ports as the system lists them, without by-id names, unsorted.
    virtual QList<PortEntry> availablePorts() = 0;
};
#define SystemPortList_iid "org.zudured.SystemPortList/1"
Q_DECLARE_INTERFACE(SystemPortList, SystemPortList_iid)
