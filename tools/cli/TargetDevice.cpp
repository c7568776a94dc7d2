#include "TargetDevice.h"

#include "ExitCode.h"
#include "app/ZavError.h"
#include "device/DeviceClock.h"
#include "link/FrameCodec.h"

#include <cstring>

namespace {
constexpr uint8_t kProbeStateIndex = 3;

[[noreturn]] void noAnswer(const QString &what)
{
    throw CliError(ExitCode::NoAnswer, QStringLiteral("the display did not answer %1").arg(what));
}

// Transport errors inside an exchange (the port vanished, the comm server
// dropped the connection) are link errors.
template <typename F>
auto linkGuard(F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const ZavError &error) {
        throw CliError(ExitCode::LinkError, error.text());
    }
}
} // namespace

TargetDevice::TargetDevice(const TCommSetup &setup)
    : m_setup(setup)
    , m_link(m_setup, *this)
{
}

TargetDevice::~TargetDevice()
{
    if (m_link.LinkBusy())
        m_link.EndDeviceOperation();
}

void TargetDevice::begin(int waitMs)
{
    if (!m_link.BeginDeviceOperation())
        throw CliError(ExitCode::LinkError, m_connectError.isEmpty() ? QStringLiteral("the link cannot be opened")
                                                                     : m_connectError);
    const QDeadlineTimer deadline(waitMs);
    linkGuard([&] {
        while (!m_link.IsDevicePresent()) {
            if (deadline.hasExpired()) {
                if (waitMs > 0)
                    noAnswer(QStringLiteral("within %1 s").arg(waitMs / 1000.0));
                noAnswer(QStringLiteral("the presence check"));
            }
        }
    });
}

uint16_t TargetDevice::readShort(uint8_t command, uint8_t index, const QString &what)
{
    return linkGuard([&] {
        uint16_t value = 0;
        if (!m_link.ExchangeShort(command, index, value, m_link.ShortReplyLength(), 0, false))
            noAnswer(what);
        return value;
    });
}

void TargetDevice::writeShort(uint8_t command, uint8_t index, uint16_t value, const QString &what)
{
    linkGuard([&] {
        uint16_t echo = value;
        if (!m_link.ExchangeShort(command, index, echo, m_link.ShortReplyLength(), value, true))
            noAnswer(what);
    });
}

ParamValues TargetDevice::readParams()
{
    ParamValues values{};
    for (uint8_t index = 0; index < values.size(); ++index)
        values[index] = uint8_t(readShort(m_setup.ComParam, index, QStringLiteral("the read of parameter %1").arg(index)));
    return values;
}

uint8_t TargetDevice::writeParam(uint8_t index, uint8_t value)
{
    return linkGuard([&] {
        uint16_t echo = value;
        if (!m_link.ExchangeShort(m_setup.ComParam, index, echo, m_link.ShortReplyLength(), value, true))
            noAnswer(QStringLiteral("the write of parameter %1").arg(index));
        return uint8_t(echo);
    });
}

QDateTime TargetDevice::readClock()
{
    uint8_t fields[6];
    for (uint8_t index = 0; index < 6; ++index)
        fields[index] = uint8_t(readShort(m_setup.ComTimePC, index, QStringLiteral("the clock read")));
    const QDate date(2000 + BcdToByte(fields[5]), BcdToByte(fields[4]), BcdToByte(fields[3]));
    const QTime time(BcdToByte(fields[0]), BcdToByte(fields[1]));
    if (!date.isValid() || !time.isValid())
        throw CliError(ExitCode::NoAnswer,
                       QStringLiteral("the display returned an invalid date and time (%1)")
                           .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(fields), 6).toHex(' '))));
    return QDateTime(date, time);
}

void TargetDevice::writeClock(const QDateTime &now)
{
    const uint8_t values[6] = {uint8_t(now.time().hour()), uint8_t(now.time().minute()),
                               uint8_t(now.date().dayOfWeek()), uint8_t(now.date().day()),
                               uint8_t(now.date().month()), uint8_t(now.date().year() - 2000)};
    for (uint8_t index = 0; index < 6; ++index)
        writeShort(m_setup.ComTimePC, index, ByteToBcd(values[index]), QStringLiteral("the clock write"));
}

int16_t TargetDevice::readMeasurement(uint8_t index)
{
    return int16_t(readShort(m_setup.ComMeasure, index, QStringLiteral("the measurement read")));
}

uint8_t TargetDevice::readProbeState()
{
    return uint8_t(readShort(m_setup.ComMeasure, kProbeStateIndex, QStringLiteral("the probe state read")));
}

void TargetDevice::readBlock(uint8_t block, BlockBuffer &bytes)
{
    linkGuard([&] {
        const uint8_t address = m_setup.addressByte();
        m_setup.FrameLen = uint16_t(BuildBlockRequest(m_link.FrameBuf, m_link.BlockBuf, block, address,
                                                      m_setup.ComGetFlash, false));
        m_link.SendFrame();
        uint8_t page = 0;
        if (m_link.ReceiveFrame(m_setup.LenByteGet) != m_setup.LenByteGet
            || ParseBlockReply(m_link.FrameBuf, m_link.BlockBuf, page, address, m_setup.ComGetFlash, true) != FrameAccepted
            || page != block / 2)
            noAnswer(QStringLiteral("the read of block %1").arg(block));
        bytes = m_link.BlockBuf;
    });
}

void TargetDevice::writeBlock(uint8_t block, const BlockBuffer &bytes)
{
    linkGuard([&] {
        const uint8_t address = m_setup.addressByte();
        m_link.BlockBuf = bytes;
        m_setup.FrameLen = uint16_t(BuildBlockRequest(m_link.FrameBuf, m_link.BlockBuf, block, address,
                                                      m_setup.ComPutFlash, true));
        m_link.SendFrame();
        uint16_t unused = 0;
        if (m_link.ReceiveFrame(m_setup.LenBytePut) != m_setup.LenBytePut
            || ParseShortReply(m_link.FrameBuf, unused, address, m_setup.ComPutFlash, 0, false) != FrameAccepted)
            noAnswer(QStringLiteral("the write of block %1").arg(block));
    });
}

PageBuffer TargetDevice::readPage(uint8_t page)
{
    PageBuffer bytes{};
    BlockBuffer half{};
    for (int i = 0; i < 2; ++i) {
        readBlock(uint8_t(2 * page + i), half);
        std::memcpy(bytes.data() + i * kBlockSize, half.data(), kBlockSize);
    }
    return bytes;
}

void TargetDevice::writePage(uint8_t page, const PageBuffer &bytes)
{
    BlockBuffer half{};
    for (int i = 0; i < 2; ++i) {
        std::memcpy(half.data(), bytes.data() + i * kBlockSize, kBlockSize);
        writeBlock(uint8_t(2 * page + i), half);
    }
}
