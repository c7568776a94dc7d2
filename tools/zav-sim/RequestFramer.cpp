/*
 * Collects bytes in m_frame and moves a complete request to m_done, where the next complete one
 * replaces it if take() has not fetched it.
 */
#include "RequestFramer.h"

#include "ZavWire.h"

namespace zavsim {

bool RequestFramer::push(uint8_t b)
{
    if (m_frame.isEmpty()) {
        if (b == SOH)
            m_frame.append(char(b));
        return false;
    }
    if (m_frame.size() == 1) {  // the address byte is raw and may be anything
        m_frame.append(char(b));
        return false;
    }
    if (b == SOH) {
        m_frame = QByteArray(1, char(b));
        return false;
    }
    m_frame.append(char(b));
    if (b == EOT) {
        m_done = m_frame;
        m_frame.clear();
        return true;
    }
    // Checked after EOT, so a request of exactly the longest length still passes.
    if (m_frame.size() >= BlockWriteRequestLength)
        m_frame.clear();
    return false;
}

QByteArray RequestFramer::take()
{
    QByteArray out;
    out.swap(m_done);
    return out;
}

} // namespace zavsim
