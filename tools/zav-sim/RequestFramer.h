#pragma once

#include <QByteArray>
#include <cstdint>

namespace zavsim {

// Cuts the incoming byte stream into request frames: SOH, the raw address
// byte, then everything up to and including EOT. Bytes outside a frame are
// dropped; an SOH inside a frame starts a new one; a frame longer than the
// longest request is dropped.
class RequestFramer {
public:
    // True when this byte completed a request; take() then hands it over.
    bool push(uint8_t b);
    QByteArray take();
    bool inFrame() const { return !m_frame.isEmpty(); }

private:
    QByteArray m_frame;
    QByteArray m_done;
};

} // namespace zavsim
