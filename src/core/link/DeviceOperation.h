#pragma once

#include "link/DeviceLink.h"

// The bracket around one device operation as a scope: the constructor
// opens it (BeginDeviceOperation), the destructor closes it
// (EndDeviceOperation), also when an error leaves the scope. A bracket
// that was refused (another operation runs, or the link cannot be opened)
// is never closed by this guard, and a guard closes only the bracket it
// opened itself: an operation run inside another one's wait cannot end it.
class DeviceOperation {
public:
    explicit DeviceOperation(DeviceLink &link);
    ~DeviceOperation();
    DeviceOperation(const DeviceOperation &) = delete;
    DeviceOperation &operator=(const DeviceOperation &) = delete;

    // True when the bracket was opened and may go on.
    bool isOpen() const { return m_opened; }
    explicit operator bool() const { return m_opened; }
    // Closes the bracket before the end of the scope (once).
    void end();

private:
    DeviceLink &m_link;
    bool m_opened;
    uint64_t m_id;
};
