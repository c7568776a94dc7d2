#pragma once

#include "link/PortList.h"

// The serial ports the system offers now, with their by-id names, sorted.
QList<PortEntry> systemPorts();
