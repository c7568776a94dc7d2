#pragma once

#include "settings/Settings.h"
#include "link/ExchangeResult.h"
#include "link/FrameCodec.h"
#include "link/FrameTypes.h"
#include "link/Transport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <functional>
#include <memory>

class LinkHost;

// The one link to the device: the frame buffers, the open transport
// (made by the transport factory at each open: by default the serial port
// or the comm server, as TCommSetup::Type says),
// the short command exchange with its retries, the presence check and the
// bracket around every device operation. Errors raised by a transport
// inside an operation are thrown as LinkAbandoned, keeping their kind and
// system error; before they leave, the link is closed and the bracket
// ended, so no busy state outlives them.
class DeviceLink {
public:
    static constexpr uint16_t DeviceSignature = 33;

    DeviceLink(TCommSetup &setup, LinkHost &host);
    ~DeviceLink();

    FrameBuffer FrameBuf{};
    BlockBuffer BlockBuf{};

    // Transports
    bool OpenLink();
    bool CloseLink();
    void SendFrame();                          // the FrameLen bytes of FrameBuf
    void SendFrame(const QByteArray &line);    // comm server: a given line
    // Refuses (throws) an expected count beyond FrameBuf before reading.
    int ReceiveFrame(int expectedCount, QByteArray *line = nullptr);

    // Command exchange, presence and bracket
    // Sends `value` (a write) or asks for it (a read) and returns what the
    // display answered.
    ExchangeResult ExchangeShort(uint8_t command, uint8_t index, uint16_t value, uint8_t expectedLength,
                                 uint16_t expectedEcho, bool write);

    // One exchange, tried up to the attempt budget (once on the comm server,
    // which tries again on its own). `attempt` sends the request and says
    // whether its reply counts; it refuses a reply through awaitReply() and
    // refuse(), which note why. An exchange whose last attempt timed out
    // makes the line settle before the next request.
    bool exchange(const std::function<bool()> &attempt);
    // Receives a reply of exactly `expectedLength` bytes; false when another
    // count came.
    bool awaitReply(int expectedLength);
    // Drops a reply that answers another request and receives the next one
    // in the same attempt; false, with `why` noted, when none follows.
    bool awaitAfterStale(const QString &why, int expectedLength);
    // Notes why a reply does not count; always false.
    bool refuse(FrameStatus status);
    bool refuse(const QString &why);
    // Why the last attempt of the last failed exchange failed, for the
    // operator; empty when nothing came back at all.
    const QString &lastFault() const { return m_fault; }
    // The comm server answered the last request that its serial line is
    // gone ("ERROR=NoLine"): the display is not to blame.
    bool serverLineLost() const { return m_serverLineLost; }
    bool IsDevicePresent();
    bool WaitForDevice();
    bool BeginDeviceOperation();
    void EndDeviceOperation();
    bool LinkBusy() const { return m_busy; }
    // Something in the running operation went wrong; its end reports it.
    void noteFailure() { m_failed = true; }
    // Shutdown has begun: the link is closed, a wait in progress ends at its
    // next pass and every later BeginDeviceOperation refuses silently.
    void BeginShutdown();
    bool ShuttingDown() const { return m_shuttingDown; }
    bool LinkOpen() const { return m_setup.LinkOpen; }

    // LenBytePut as the exchange takes it (its low 8 bits); a value that
    // does not fit FrameBuf is refused (thrown) before anything is sent.
    uint8_t ShortReplyLength();

    TCommSetup &setup() { return m_setup; }
    const TCommSetup &setup() const { return m_setup; }

    void setTransportFactory(TransportFactory factory) { m_factory = std::move(factory); }
    // Counts the operations begun: tells one bracket from the next.
    uint64_t operationId() const { return m_operationId; }
    // Why the last OpenLink failed; empty after one that succeeded.
    const QString &lastOpenError() const { return m_lastOpenError; }
    // The last OpenLink failed because the comm server's queue was full.
    bool openRefusedBusy() const { return m_openRefusedBusy; }

private:
    void send(const QByteArray *line);
    void settleAfterTimeOut();
    bool waitPasses(const QElapsedTimer &silent);
    [[noreturn]] void abandon(const LinkError &error);

    TCommSetup &m_setup;
    LinkHost &m_host;
    TransportFactory m_factory = makeConfiguredTransport;
    std::unique_ptr<Transport> m_transport;
    bool m_busy = false;
    bool m_failed = false;
    bool m_shuttingDown = false;
    uint64_t m_operationId = 0;
    QString m_lastOpenError;
    bool m_openRefusedBusy = false;
    QString m_fault;
    bool m_attemptTimedOut = false;
    bool m_serverLineLost = false;
    // Since when the line owes a late reply; invalid when it owes none.
    QElapsedTimer m_timedOutAt;
};
