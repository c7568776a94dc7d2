/*
 * Lets Qt's plugin loader reach the QSerialPort transport through the QtSerialLink interface.
 */
#pragma once

#include "link/QtSerialLink.h"

// The Qt serial port plugin's object.
class QtSerialLinkPlugin : public QObject, public QtSerialLink {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QtSerialLink_iid)
    Q_INTERFACES(QtSerialLink)

public:
    std::unique_ptr<Transport> makeTransport(const TCommSetup &setup) override
    {
        // The transport keeps a reference to setup, which must therefore outlive it.
        return makeQSerialPortTransport(setup);
    }
};
