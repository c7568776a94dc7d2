/*
 * Helpers for tests that drive the controller against a simulated device: they point its link at a
 * pseudo-terminal, pick requests and error lines out of what was recorded, and read a value back
 * without going through the controller.
 */
#include "DeviceTestSupport.h"

#include "DevicePeer.h"
#include "PtyPort.h"
#include "ZavWire.h"

#include "window/EscapeWatcher.h"
#include "link/FrameCodec.h"

void useSerialPort(TFormConfigZudured &form, const QString &path)
{
    form.CommSetup.Type = 0;
    form.CommSetup.COMPort = path;
}

bool startOnSerialPort(ControllerFixture &fixture, const QString &path)
{
    if (!fixture.start())
        return false;
    useSerialPort(*fixture.form, path);
    return true;
}

QStringList errorLines(const ControllerFixture &fixture)
{
    return fixture.memoLines().filter(QStringLiteral(" !!!"));
}

QList<QPair<int, int>> parameterWrites(const QList<QByteArray> &requests)
{
    QList<QPair<int, int>> writes;
    for (const QByteArray &request : requests)
        if (request.size() == 13 && DevicePeer::requestCommand(request) == 0)
            writes << qMakePair(int(DevicePeer::requestIndex(request)), int(zavsim::getWord(request, 6)));
    return writes;
}

QList<QByteArray> simRequests(SimProcess &sim)
{
    // Everything the simulator has logged by now is in the pipe.
    while (sim.process().waitForReadyRead(200)) {
    }
    QList<QByteArray> requests;
    for (const QByteArray &line : sim.standardError().split('\n'))
        if (line.startsWith("zav-sim: <- "))
            requests << QByteArray::fromHex(line.mid(12).replace(' ', ""));
    return requests;
}

EscapeAtEveryWait::EscapeAtEveryWait()
{
    QObject::connect(&m_timer, &QTimer::timeout, [] { EscapeWatcher::press(); });
    // The timer fires while this thread's event loop runs, so a wait that handles no events is not
    // interrupted.
    m_timer.start(5);
}

std::optional<uint16_t> readFromDevice(const QString &ptyPath, uint8_t command, uint8_t index)
{
    PtyPort port;
    if (!port.open(ptyPath))
        return std::nullopt;
    FrameBuffer frame{};
    const int length = BuildShortRequest(frame, 0xE1, command, index, 0, false);
    // The extra byte asked for is the carriage return behind the reply; a reply that comes without
    // it is still parsed.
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
