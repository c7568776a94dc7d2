/*
 * Moves frames between FrameBuf and the configured transport, repeats failed exchanges and
 * brackets device operations. ExchangeShort builds a request in FrameBuf, exchange() repeats the
 * attempt, awaitReply() reads the answer into the same buffer and the codec judges it. Because
 * request and reply share FrameBuf and FrameLen, a retry has to build its request again. A bad or
 * absent reply costs one attempt; a transport failure goes to abandon(), which closes the link,
 * ends a running operation and throws, so it is not retried here.
 */
#include "link/DeviceLink.h"

#include "settings/ZavError.h"
#include "link/FrameCodec.h"
#include "link/LinkHost.h"
#include "link/Transport.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTime>

#include <algorithm>

Q_LOGGING_CATEGORY(lcLink, "zudured.link", QtInfoMsg)

namespace {
// One line per frame when the category's debug output is on: the time,
// the direction and the bytes in hex.
void traceFrame(const char *direction, const uint8_t *bytes, int count)
{
    // Leaves before the copy and the hex conversion, which would otherwise be paid for on each
    // frame.
    if (!lcLink().isDebugEnabled())
        return;
    const QByteArray data(reinterpret_cast<const char *>(bytes), count);
    qCDebug(lcLink).noquote() << QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) << direction
                              << (count ? QString::fromLatin1(data.toHex(' ')) : QStringLiteral("(nothing)"))
                              << QStringLiteral("(%1 bytes)").arg(count);
}

QString FrameStatusText(FrameStatus status)
{
    switch (status) {
    case FrameAccepted:
        break;
    case FrameNoEtx:
        return QStringLiteral("a reply without its end byte");
    case FrameBadChecksum:
        return QStringLiteral("a reply with a wrong checksum");
    case FrameBadPage:
        return QStringLiteral("a reply for a block beyond the flash");
    case FrameBadEcho:
        return QStringLiteral("a reply to another command or index");
    case FrameBadAddress:
        return QStringLiteral("a reply from another address");
    case FrameNoStx:
        return QStringLiteral("a reply without its start byte");
    case FrameBadLength:
        return QStringLiteral("a reply of the wrong length");
    }
    // Reached for FrameAccepted, which has no fault to describe.
    return QString();
}

QString lengthRefusal(int length)
{
    return QStringLiteral("The expected reply length %1 does not fit the frame buffer of %2 bytes; check the "
                          "reply lengths in the settings file.")
        .arg(length)
        .arg(kFrameBufSize);
}
} // namespace

DeviceLink::DeviceLink(TCommSetup &setup, LinkHost &host)
    : m_setup(setup)
    , m_host(host)
{
}

DeviceLink::~DeviceLink() = default;

bool DeviceLink::OpenLink()
{
    // Released first, so that a port still held by the previous transport cannot stand in the way
    // of the new one.
    if (m_transport)
        m_transport->close();
    m_lastOpenError.clear();
    m_openRefusedBusy = false;
    try {
        m_transport = m_factory(m_setup);
        m_transport->setHost(m_host);
        m_transport->open();
    } catch (const LinkFailure &failure) {
        // When the factory itself throws, m_transport still holds the previous transport, closed
        // above, so close() has to bear a repeated call.
        if (m_transport)
            m_transport->close();
        m_lastOpenError = failure.error().text;
        m_openRefusedBusy = failure.error().kind == LinkErrorKind::ServerBusy;
        m_host.showConnectError(m_lastOpenError);
        m_setup.LinkOpen = false;
        return false;
    }
    // The budget counts attempts in all, not repeats: Retrying 3 gives three attempts, and 0 still
    // gives one. The comm server case leaves the field alone, since exchange() ignores it there.
    if (!m_setup.isCommServer())
        m_setup.AttemptBudget = std::max<uint8_t>(1, m_setup.Retrying);
    m_setup.LinkOpen = m_transport->isOpen();
    return m_setup.LinkOpen;
}

// Returns whether the link is still open, so false is the usual result.
bool DeviceLink::CloseLink()
{
    if (m_transport)
        m_transport->close();
    m_setup.LinkOpen = m_transport && m_transport->isOpen();
    return m_setup.LinkOpen;
}

void DeviceLink::SendFrame()
{
    send(nullptr);
}

void DeviceLink::SendFrame(const QByteArray &line)
{
    send(&line);
}

void DeviceLink::send(const QByteArray *line)
{
    if (!m_transport || !m_transport->isOpen())
        abandon({LinkErrorKind::Lost, 0, QStringLiteral("The link to the device is not open.")});
    // Clipped to the 1024 bytes of FrameBuf, so that neither the trace nor the transport is given
    // a length beyond the buffer.
    const int length = std::min<int>(m_setup.FrameLen, kFrameBufSize);
    if (line)
        traceFrame("->", reinterpret_cast<const uint8_t *>(line->constData()), int(line->size()));
    else
        traceFrame("->", FrameBuf.data(), length);
    try {
        // Must come before the send, or it would drop the reply to this very request. It stands
        // inside the try because it also uses the transport, whose failures have to end in
        // abandon().
        settleAfterTimeOut();
        m_transport->send(FrameBuf, length, line);
    } catch (const LinkFailure &failure) {
        abandon(failure.error());
    }
}

int DeviceLink::ReceiveFrame(int expectedCount, QByteArray *line)
{
    // Checked before the transport may write: FrameBuf takes 0 to 1024 bytes. A count outside that
    // is a setup error and closes the link like any other failure.
    if (expectedCount < 0 || expectedCount > kFrameBufSize)
        abandon({LinkErrorKind::Setup, 0, lengthRefusal(expectedCount)});
    if (!m_transport || !m_transport->isOpen())
        abandon({LinkErrorKind::Lost, 0, QStringLiteral("The link to the device is not open.")});
    int count = 0;
    try {
        count = m_transport->receive(FrameBuf, expectedCount, line);
    } catch (const LinkFailure &failure) {
        abandon(failure.error());
    }
    traceFrame("<-", FrameBuf.data(), count);
    // FrameLen now holds the received count; a SendFrame() without a newly built request would
    // send that many bytes of the reply.
    m_setup.FrameLen = uint16_t(count);
    return count;
}

// The order matters. The link is marked closed first, so EndDeviceOperation() does not close it
// again, and m_failed is set before that call because it hands the flag to the host. By the time
// the exception leaves, m_busy is false and a handler may begin another operation.
void DeviceLink::abandon(const LinkError &error)
{
    if (m_transport)
        m_transport->close();
    m_setup.LinkOpen = false;
    m_failed = true;
    if (m_busy)
        EndDeviceOperation();
    // During shutdown the original error kind gives way to Stopped; handlers of LinkAbandoned
    // still catch it, as CutByShutdown derives from it.
    if (m_shuttingDown)
        throw CutByShutdown(error.text);
    throw LinkAbandoned(error);
}

uint8_t DeviceLink::ShortReplyLength()
{
    // Tested before the narrowing: 1025 is refused here instead of becoming 1.
    if (m_setup.LenBytePut < 0 || m_setup.LenBytePut > kFrameBufSize)
        abandon({LinkErrorKind::Setup, 0, lengthRefusal(m_setup.LenBytePut)});
    return uint8_t(m_setup.LenBytePut);
}

ExchangeResult DeviceLink::ExchangeShort(uint8_t command, uint8_t index, uint16_t value, uint8_t expectedLength,
                                         uint16_t expectedEcho, bool write)
{
    // A closed link gives a refusal with an empty fault instead of an exception; one that fails
    // during the exchange throws.
    if (!LinkOpen())
        return ExchangeResult::refused(QString());
    const uint8_t address = m_setup.addressByte();
    uint16_t reply = 0;
    const bool result = exchange([&] {
        // Built inside the attempt because the previous reply has overwritten both FrameBuf and
        // FrameLen.
        m_setup.FrameLen = uint16_t(BuildShortRequest(FrameBuf, address, command, index, value, write));
        SendFrame();
        if (!awaitReply(expectedLength))
            return false;
        // Only a write's reply must name its index: a display may echo any
        // index to a read, and the settle after a time-out keeps late
        // replies away.
        const FrameStatus status = ParseShortReply(FrameBuf, reply, address, command, index, write);
        if (status != FrameAccepted)
            return refuse(status);
        // A write counts only when the device echoes the value written; the
        // same value is sent again while attempts remain.
        if (write && reply != expectedEcho)
            return refuse(QStringLiteral("the display answered %1 (asked %2)").arg(reply).arg(expectedEcho));
        return true;
    });
    return result ? ExchangeResult::accepted(reply) : ExchangeResult::refused(m_fault);
}

bool DeviceLink::exchange(const std::function<bool()> &attempt)
{
    // At least 1, since a budget of 0 would wrap to 255 at the decrement below. With 3, the third
    // failure brings it to 0 and ends the loop.
    uint8_t budget = m_setup.isCommServer() ? 1 : std::max<uint8_t>(1, m_setup.AttemptBudget);
    for (;;) {
        // Both notes are cleared for each attempt, so after the loop they describe the last one
        // alone.
        m_fault.clear();
        m_attemptTimedOut = false;
        if (attempt())
            return true;
        if (--budget == 0)
            break;
    }
    if (m_attemptTimedOut)
        m_timedOutAt.start();
    return false;
}

bool DeviceLink::awaitReply(int expectedLength)
{
    QByteArray line;
    // Without a comm server the line stays empty, so the test below also clears a loss noted
    // earlier.
    const int received = ReceiveFrame(expectedLength, m_setup.isCommServer() ? &line : nullptr);
    m_serverLineLost = line.endsWith("ERROR=NoLine ");
    if (received == expectedLength)
        return true;
    if (m_serverLineLost) {
        m_fault = QStringLiteral("the comm server's serial line is gone");
        return false;
    }
    // With 13 bytes expected, 5 count as a time-out with a fault text; 0 count as a time-out with
    // the fault left empty, which is how lastFault() tells silence from a bad reply.
    m_attemptTimedOut = received < expectedLength;
    if (received > 0)
        m_fault = QStringLiteral("a reply of %1 bytes instead of %2").arg(received).arg(expectedLength);
    return false;
}

bool DeviceLink::awaitAfterStale(const QString &why, int expectedLength)
{
    qCDebug(lcLink).noquote() << QStringLiteral("dropped %1").arg(why);
    if (awaitReply(expectedLength))
        return true;
    // A short second reply has already noted its own fault; the stale one is named only when
    // nothing followed it.
    if (m_fault.isEmpty())
        m_fault = why;
    return false;
}

bool DeviceLink::refuse(FrameStatus status)
{
    return refuse(FrameStatusText(status));
}

bool DeviceLink::refuse(const QString &why)
{
    m_fault = why;
    return false;
}

// A reply that comes after its exchange gave up must not pass for the next
// one's: the line is used again only once it has been quiet for the settle
// time (counted from the time-out; any byte starts it again).
void DeviceLink::settleAfterTimeOut()
{
    if (!m_timedOutAt.isValid())
        return;
    const int quietMs = m_setup.SettleTime;
    // The time already passed counts as quiet: with a settle time of 200 ms and 150 ms gone, 50
    // remain; after 500 ms the result is 0, not negative.
    const qint64 left = std::max<qint64>(0, quietMs - m_timedOutAt.elapsed());
    // Cleared before settling, so one time-out is settled at most once, even if settle() throws.
    m_timedOutAt.invalidate();
    if (quietMs <= 0)
        return;
    // The bound is two quiet periods plus the wire time of a full buffer: a settle time of 200 ms
    // gives 400 ms plus the time for 1024 bytes.
    const int boundMs = 2 * quietMs + SerialWireMs(kFrameBufSize, BaudFromName(m_setup.Baud, m_setup.CustomBaud));
    const int dropped = m_transport->settle(int(left), quietMs, boundMs);
    if (dropped > 0)
        qCInfo(lcLink).noquote() << QStringLiteral("dropped %1 bytes that came after a time-out").arg(dropped);
}

bool DeviceLink::IsDevicePresent()
{
    // A read of index 0, so the expected echo of 0 is not compared; only the signature decides.
    const ExchangeResult reply = ExchangeShort(m_setup.ComParam, 0, 0, ShortReplyLength(), 0, false);
    return reply && reply.value() == DeviceSignature;
}

bool DeviceLink::WaitForDevice()
{
    QElapsedTimer silent;
    silent.start();
    // The window stays alive before every check, the first included; but a
    // display that answers the first check is no wait to speak of: only a
    // silent one makes the wait show (and a stop count).
    QCoreApplication::processEvents();
    if (LinkOpen() && !m_shuttingDown && IsDevicePresent())
        return true;
    m_host.waitStarting();
    const bool answered = waitPasses(silent);
    // Lets the end of the operation report the failed wait to the host.
    if (!answered)
        noteFailure();
    m_host.waitEnded();
    return answered;
}

// Has no time limit: it ends on an answer, a stop, shutdown or a closed link. After a stop request
// the result is false even if the device answers in the same pass.
bool DeviceLink::waitPasses(const QElapsedTimer &silent)
{
    bool result = true;
    for (;;) {
        m_host.stillWaiting(silent.elapsed());
        QCoreApplication::processEvents();
        if (m_host.stopRequested())
            result = false;
        // Shutdown closes the link while the wait runs.
        if (m_shuttingDown || !LinkOpen())
            return false;
        if (IsDevicePresent())
            return result;
        if (!result)
            return false;
    }
}

bool DeviceLink::BeginDeviceOperation()
{
    if (m_busy || m_shuttingDown)
        return false;
    // Taken before the open: waiting for the comm server runs the event
    // loop, and an operation begun meanwhile must find the link busy.
    m_busy = true;
    if (!OpenLink()) {
        m_busy = false;
        m_host.appendStatus(QStringLiteral("Can not connect selected port !!!"));
        m_host.operationEnded(true);
        return false;
    }
    // Drops a failure noted before this operation, which its end would otherwise report.
    m_failed = false;
    ++m_operationId;
    m_host.setBusyCursor(true);
    m_host.operationBegun();
    return true;
}

void DeviceLink::BeginShutdown()
{
    // Set before closing, so that a command still running meets the closed link with the flag up
    // and abandon() throws CutByShutdown. m_busy stays set until that operation ends.
    m_shuttingDown = true;
    if (LinkOpen())
        CloseLink();
}

void DeviceLink::EndDeviceOperation()
{
    m_host.setBusyCursor(false);
    if (LinkOpen())
        CloseLink();
    // Cleared before the host is told, so that an operation started from operationEnded() finds
    // the link free.
    m_busy = false;
    m_host.operationEnded(m_failed);
}
