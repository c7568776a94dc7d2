#include "DeviceTestSupport.h"

#include "PtyPort.h"

#include "link/EscapeWatcher.h"
#include "link/FrameCodec.h"

void useSerialPort(TFormConfigZudured &form, const QString &path)
{
    form.CommSetup.Type = 0;
    form.CommSetup.COMPort = path;
}

EscapeAtEveryWait::EscapeAtEveryWait()
{
    QObject::connect(&m_timer, &QTimer::timeout, [] { EscapeWatcher::press(); });
    m_timer.start(5);
}

std::optional<uint16_t> readFromDevice(const QString &ptyPath, uint8_t command, uint8_t index)
{
    PtyPort port;
    if (!port.open(ptyPath))
        return std::nullopt;
    FrameBuffer frame{};
    const int length = BuildShortRequest(frame, 0xE1, command, index, 0, false);
    const QByteArray reply =
        port.exchange(QByteArray(reinterpret_cast<const char *>(frame.data()), length), kShortReplyLength + 1);
    if (reply.size() < kShortReplyLength)
        return std::nullopt;
    std::copy(reply.begin(), reply.begin() + kShortReplyLength, frame.begin());
    uint16_t value = 0;
    if (ParseShortReply(frame, value, 0xE1, command, index, true) != FrameAccepted)
        return std::nullopt;
    return value;
}
