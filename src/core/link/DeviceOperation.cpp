/*
 * Reads the operation id after opening, so end() skips a bracket that a link error closed or
 * another operation replaced.
 */
#include "link/DeviceOperation.h"

DeviceOperation::DeviceOperation(DeviceLink &link)
    : m_link(link)
    , m_opened(link.BeginDeviceOperation())
    , m_id(link.operationId())
{
}

DeviceOperation::~DeviceOperation()
{
    end();
}

void DeviceOperation::end()
{
    if (m_opened && m_link.LinkBusy() && m_link.operationId() == m_id)
        m_link.EndDeviceOperation();
    m_opened = false;
}
