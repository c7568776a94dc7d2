/*
 * Turns exchanges over the link into typed results for parameters, clock, measurements and flash
 * pages. Short values pass through readShort() and writeShort(); pages pass through readBlock()
 * and writeBlock(), which work on the link's own FrameBuf and BlockBuf, so a block must be copied
 * out before the next request. A failed exchange is noted once, where noReply() builds the error,
 * and the methods above it hand that error on unchanged.
 */
#include "device/DeviceSession.h"

#include "device/DeviceClock.h"
#include "link/FrameCodec.h"

namespace {
// Clock fields by request index.
enum ClockField : uint8_t { kHour, kMinute, kDayOfWeek, kDay, kMonth, kYear };
constexpr int kBlocksPerPage = 2;
constexpr int kSecondHalf = kPageSize / 2;
// A display that sends each reply twice puts one copy before the next reply.
constexpr int kStaleRepliesPerAttempt = 2;
} // namespace

DeviceError DeviceSession::failed(DeviceError error)
{
    m_link.noteFailure();
    return error;
}

DeviceError DeviceSession::noReply(const QString &what)
{
    // An empty fault means that no reply came at all; otherwise the reason for the refusal goes
    // into both the text and the fault field.
    const QString fault = m_link.lastFault();
    if (fault.isEmpty())
        return failed({DeviceFailure::NoReply, QStringLiteral("The display did not answer the %1.").arg(what)});
    return failed({DeviceFailure::NoReply,
                   QStringLiteral("No valid reply from the display to the %1: %2.").arg(what, fault), fault});
}

DeviceError DeviceSession::linkError(const QString &text) const
{
    return {DeviceFailure::LinkFailed, text};
}

DeviceError DeviceSession::busyOrLinkError() const
{
    // Asked only after an operation was refused. Busy is tested first, because then the link
    // itself did not fail and an open error would mislead.
    if (m_link.LinkBusy())
        return {DeviceFailure::Busy, QStringLiteral("Another device operation is running.")};
    const QString reason = m_link.lastOpenError();
    return linkError(reason.isEmpty() ? QStringLiteral("The link to the display cannot be opened.") : reason);
}

DeviceError DeviceSession::absent()
{
    return {DeviceFailure::Absent, QStringLiteral("The display did not answer.")};
}

DeviceResult<uint16_t> DeviceSession::readShort(uint8_t command, uint8_t index)
{
    const ExchangeResult reply = m_link.ExchangeShort(command, index, 0, m_link.ShortReplyLength(), 0, false);
    if (!reply)
        return noReply(QStringLiteral("read of command %1 index %2").arg(command).arg(index));
    return reply.value();
}

DeviceResult<uint16_t> DeviceSession::writeShort(uint8_t command, uint8_t index, uint16_t value)
{
    const ExchangeResult reply = m_link.ExchangeShort(command, index, value, m_link.ShortReplyLength(), value, true);
    if (!reply)
        return noReply(QStringLiteral("write of command %1 index %2").arg(command).arg(index));
    return reply.value();
}

DeviceResult<uint8_t> DeviceSession::readParam(uint8_t index)
{
    const DeviceResult<uint16_t> value = readShort(setup().ComParam, index);
    if (!value)
        return value.error();
    return uint8_t(*value);
}

DeviceResult<DeviceSession::ParamValues> DeviceSession::readParams()
{
    ParamValues values{};
    // The values stay local until all are read, so a failure at any index returns the error and no
    // partial set.
    for (uint8_t index = 0; index < ParamCount; ++index) {
        const DeviceResult<uint8_t> value = readParam(index);
        if (!value)
            return value.error();
        values[index] = *value;
    }
    return values;
}

DeviceResult<uint8_t> DeviceSession::writeParam(uint8_t index, uint16_t value)
{
    const DeviceResult<uint16_t> echo = writeShort(setup().ComParam, index, value);
    if (!echo)
        return echo.error();
    return uint8_t(*echo);
}

DeviceResult<QDateTime> DeviceSession::readClock()
{
    // Filled by request index, which is why the ClockField order must match the device's
    // numbering.
    uint8_t fields[ClockFieldCount] = {};
    for (uint8_t index = 0; index < ClockFieldCount; ++index) {
        const DeviceResult<uint16_t> value = readShort(setup().ComTimePC, index);
        if (!value)
            return value.error();
        fields[index] = uint8_t(*value);
    }
    // The device holds no seconds for the tool; the day of week is not needed.
    const QDate date(FirstClockYear + BcdToByte(fields[kYear]), BcdToByte(fields[kMonth]), BcdToByte(fields[kDay]));
    // Each byte is BCD: an hour of 0x14 becomes 14, and a year of 0x24 above becomes 2024.
    const QTime time(BcdToByte(fields[kHour]), BcdToByte(fields[kMinute]), 0);
    // BcdToByte() checks no digits, so the range check is made here: a month of 0x13 decodes to 13
    // and is refused, but a day of 0x1A passes as 20.
    if (!date.isValid() || !time.isValid())
        return failed({DeviceFailure::InvalidReply, QStringLiteral("The device returned an invalid date and time.")});
    return QDateTime(date, time);
}

DeviceStatus DeviceSession::setClock(const QDateTime &time)
{
    const QDate date = time.date();
    // The device keeps the year within 2000..2099 only; another year would
    // be set as a wrong one.
    if (date.year() < FirstClockYear || date.year() > LastClockYear)
        return failed({DeviceFailure::OutOfRange,
                       QStringLiteral("The year %1 is outside 2000..2099; the clock was not set.").arg(date.year())});
    // The position in this array is also the request index, so the order must stay that of
    // ClockField. Tuesday 5 March 2024, 14:30 gives 14, 30, 2, 5, 3, 24, and the hour is then sent
    // as 0x14. Qt counts the day of week from Monday as 1.
    const int values[ClockFieldCount] = {time.time().hour(), time.time().minute(), date.dayOfWeek(),
                                         date.day(), date.month(), date.year() - FirstClockYear};
    for (uint8_t index = 0; index < ClockFieldCount; ++index) {
        const DeviceResult<uint16_t> echo = writeShort(setup().ComTimePC, index, ByteToBcd(uint8_t(values[index])));
        if (!echo)
            return echo.error();
    }
    return Done{};
}

DeviceResult<int16_t> DeviceSession::readMeasurement(uint8_t index)
{
    const DeviceResult<uint16_t> value = readShort(setup().ComMeasure, index);
    if (!value)
        return value.error();
    // The 16 bits are taken as two's complement: 0xFFCE becomes -50, which is -5.0 in tenths.
    return int16_t(*value);
}

DeviceResult<uint8_t> DeviceSession::readProbeState()
{
    // The probe state shares the measurement command and sits at the index after the three
    // measured values.
    const DeviceResult<uint16_t> value = readShort(setup().ComMeasure, ProbeStateIndex);
    if (!value)
        return value.error();
    return uint8_t(*value);
}

bool DeviceSession::requestBlock(uint8_t block, uint8_t command, bool withData, int replyLength)
{
    // Building the request yields the frame's length, which must be stored before SendFrame()
    // runs.
    m_link.setup().FrameLen = uint16_t(
        BuildBlockRequest(m_link.FrameBuf, m_link.BlockBuf, block, setup().addressByte(), command, withData));
    m_link.SendFrame();
    return m_link.awaitReply(replyLength);
}

bool DeviceSession::readBlock(uint8_t block)
{
    const TCommSetup &s = setup();
    // The lambda is one attempt and sends its request afresh each time; returning false gives that
    // attempt up.
    return m_link.exchange([&] {
        if (!requestBlock(block, s.ComGetFlash, false, s.LenByteGet))
            return false;
        // A late or repeated reply to another block would put that block's
        // bytes in this one's place. On a serial line the asked block's reply
        // usually follows it: it is listened for before the block is asked
        // again, or each new request would queue behind yet another copy.
        const int staleBound = s.isCommServer() ? 0 : kStaleRepliesPerAttempt;
        // With a bound of 2, the first two replies for other blocks each lead to another wait and
        // the third is refused. With a bound of 0, on a comm server, the first one is refused at
        // once.
        for (int stale = 0;; ++stale) {
            uint8_t page = 0;
            const FrameStatus status =
                ParseBlockReply(m_link.FrameBuf, m_link.BlockBuf, page, s.addressByte(), s.ComGetFlash, true);
            if (status != FrameAccepted)
                return m_link.refuse(status);
            // The index is read only from a frame that has passed the parser, so damaged bytes are
            // not mistaken for a block number.
            const uint8_t named = ReplyIndex(m_link.FrameBuf);
            if (named == block)
                return true;
            const QString why = QStringLiteral("a reply for block %1 instead of %2").arg(named).arg(block);
            if (stale == staleBound)
                return m_link.refuse(why);
            if (!m_link.awaitAfterStale(why, s.LenByteGet))
                return false;
        }
    });
}

bool DeviceSession::writeBlock(uint8_t block)
{
    const TCommSetup &s = setup();
    return m_link.exchange([&] {
        if (!requestBlock(block, s.ComPutFlash, true, s.LenBytePut))
            return false;
        // The acknowledgement's index is not compared: a display may
        // answer every block write with index 0.
        uint16_t unused = 0;
        // A block write is answered with a short frame, not a block; only its status counts and
        // the value is dropped.
        const FrameStatus status =
            ParseShortReply(m_link.FrameBuf, unused, s.addressByte(), s.ComPutFlash, block, false);
        return status == FrameAccepted || m_link.refuse(status);
    });
}

DeviceStatus DeviceSession::readPage(uint8_t page, ConfigImage &image, const Progress &progress)
{
    // Page transfers do not open the link themselves; they need an operation already in progress.
    if (!m_link.LinkOpen())
        return linkError(QStringLiteral("The link to the device is not open."));
    for (int half = 0; half < kBlocksPerPage; ++half) {
        // Blocks are numbered through all pages, two to a page: page 3 is blocks 6 and 7.
        if (!readBlock(uint8_t(2 * page + half)))
            return noReply(QStringLiteral("read of page %1").arg(page));
        // Copied only after the block was accepted, and before the next request reuses the buffer.
        // The offset is 0 for the first half and half a page for the second.
        image.CopyBlockToImage(m_link.BlockBuf, page, half * kSecondHalf);
        if (progress)
            progress(half + 1, kBlocksPerPage);
    }
    return Done{};
}

DeviceStatus DeviceSession::writePage(uint8_t page, const ConfigImage &image, const Progress &progress)
{
    if (!m_link.LinkOpen())
        return linkError(QStringLiteral("The link to the device is not open."));
    for (int half = 0; half < kBlocksPerPage; ++half) {
        // The buffer must be filled first, since writeBlock() builds its request from it on every
        // attempt.
        image.CopyBlockFromImage(m_link.BlockBuf, page, half * kSecondHalf);
        // When the second block fails, the first has already been acknowledged, so the device may
        // hold a page of mixed content.
        if (!writeBlock(uint8_t(2 * page + half)))
            return noReply(QStringLiteral("write of page %1").arg(page));
        // The callback is optional; calling an empty std::function would throw.
        if (progress)
            progress(half + 1, kBlocksPerPage);
    }
    return Done{};
}
