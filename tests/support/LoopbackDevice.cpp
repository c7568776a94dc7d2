/*
 * Carries frames between the link and a simulated device by plain function calls. send() runs the
 * whole exchange at once and stores the reply in the transport; receive() then only copies it out.
 * exchange() records the request, has the device answer it, and passes the reply through the fault
 * injector and last through replyFilter, which thus sees the faults too. Transports hold a
 * reference to their LoopbackDevice, so it must outlive them.
 */
#include "LoopbackDevice.h"

#include "ZavWire.h"

#include <algorithm>

class LoopbackTransport : public Transport {
public:
    explicit LoopbackTransport(LoopbackDevice &peer) : m_peer(peer) {}
    ~LoopbackTransport() override { close(); }

    void open() override
    {
        if (!m_peer.openError.isEmpty())
            throw LinkFailure(LinkErrorKind::Refused, m_peer.openError);
        ++m_peer.opens;
        m_open = m_peer.isOpen = true;
    }

    void close() override
    {
        if (m_open)
            m_peer.isOpen = false;
        m_open = false;
        m_reply.clear();
    }

    bool isOpen() const override { return m_open; }

    void send(const FrameBuffer &frame, int length, const QByteArray *) override
    {
        // With a limit of 2, two requests pass and the third throws before it is recorded, so
        // later sends fail too.
        if (m_peer.loseLinkAfter >= 0 && m_peer.requests.size() >= m_peer.loseLinkAfter)
            throw LinkFailure(LinkErrorKind::Lost, QStringLiteral("The loopback link went away."));
        m_reply = m_peer.exchange(QByteArray(reinterpret_cast<const char *>(frame.data()), length));
    }

    int receive(FrameBuffer &frame, int expectedCount, QByteArray *line) override
    {
        if (line)
            line->clear();
        // A short or empty reply gives a smaller count, down to 0, instead of an exception.
        const int count = std::min<int>(expectedCount, int(m_reply.size()));
        std::copy_n(m_reply.constData(), count, frame.begin());
        m_reply.clear();
        return count;
    }

private:
    LoopbackDevice &m_peer;
    QByteArray m_reply;
    bool m_open = false;
};

LoopbackDevice::LoopbackDevice(uint8_t addressByte)
    : device(addressByte)
{
}

void LoopbackDevice::setFaults(const zavsim::FaultOptions &options, uint32_t seed)
{
    m_faults = zavsim::FaultInjector(options, seed);
}

QByteArray LoopbackDevice::exchange(const QByteArray &request)
{
    requests << request;
    const QByteArray reply = m_faults.apply(device.handleRequest(request));
    return replyFilter ? replyFilter(request, reply) : reply;
}

TransportFactory LoopbackDevice::factory()
{
    return [this](const TCommSetup &) { return std::make_unique<LoopbackTransport>(*this); };
}

QByteArray LoopbackDevice::shortReply(uint8_t address, uint8_t command, uint8_t index, uint16_t value)
{
    QByteArray reply;
    reply.append(char(zavsim::STX));
    reply.append(char(address));
    zavsim::putByte(reply, command);
    zavsim::putByte(reply, index);
    zavsim::putWord(reply, value);
    // The check byte leaves out address and framing: command 0x12, index 0x03 and value 0x0104
    // give 0x12 ^ 0x03 ^ 0x01 ^ 0x04 = 0x14.
    zavsim::putByte(reply, uint8_t(command ^ index ^ (value >> 8) ^ (value & 0xFF)));
    reply.append(char(zavsim::ETX));
    reply.append(char(zavsim::ReplyTrailer));
    return reply;
}
