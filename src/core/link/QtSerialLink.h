#pragma once

#include "link/Transport.h"

#include <QObject>

// The serial transport through Qt's serial port class needs Qt Serial
// Port, so it lives in a plugin of its own (libzudured_qtserial.so, see
// plugins/PluginLoading.h), loaded at the first open of a link through it;
// makeQtSerialTransport() loads it. The interface id names its version; a
// change to this interface, to Transport or to TCommSetup needs a new one.
class QtSerialLink {
public:
    virtual ~QtSerialLink() = default;
    virtual std::unique_ptr<Transport> makeTransport(const TCommSetup &setup) = 0;
};
#define QtSerialLink_iid "org.zudured.QtSerialLink/1"
Q_DECLARE_INTERFACE(QtSerialLink, QtSerialLink_iid)

// Inside the plugin: the transport over a QSerialPort.
std::unique_ptr<Transport> makeQSerialPortTransport(const TCommSetup &setup);
