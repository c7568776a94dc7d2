#pragma once

#include "link/LinkError.h"
#include "device/DeviceResult.h"
#include "image/ConfigImage.h"
#include "link/DeviceLink.h"
#include "link/DeviceOperation.h"

#include <QDateTime>

#include <array>
#include <functional>

// Typed device operations over one DeviceLink, with no window: the main
// window and the command line both run the device through this.
//
// The steps below run inside an open operation (a DeviceOperation in
// scope, after waitForDevice()) and do exactly the exchanges the device
// needs, nothing on screen. A transport error inside a step (port gone,
// connection dropped) closes the link and ends the operation, and is
// thrown as LinkAbandoned, so that the command running it stops at that
// step.
//
// run() wraps steps into one complete operation (open, wait, steps,
// close) and turns every outcome, a thrown link error included, into a
// DeviceResult.
class DeviceSession {
public:
    static constexpr int ParamCount = 9;
    static constexpr int FirstWritableParam = 3;
    static constexpr int ClockFieldCount = 6;
    static constexpr uint8_t ProbeStateIndex = 3;
    static constexpr uint8_t ProbeErrorBit = 0x10;
    static constexpr int FirstClockYear = 2000;
    static constexpr int LastClockYear = 2099;

    using ParamValues = std::array<uint8_t, ParamCount>;
    // Blocks moved so far of the total, after every block of a page transfer.
    using Progress = std::function<void(int done, int total)>;

    explicit DeviceSession(DeviceLink &link) : m_link(link) {}

    DeviceLink &link() { return m_link; }
    const TCommSetup &setup() const { return m_link.setup(); }

    // ---- inside an open operation ---------------------------------------
    // Polls the presence check until the device answers, or the link's
    // host asks to stop (Escape in the window, a deadline on a command line).
    bool waitForDevice() { return m_link.WaitForDevice(); }
    // One presence check: parameter 0 holds the device signature.
    bool isPresent() { return m_link.IsDevicePresent(); }

    // One parameter (the low byte of the device's value).
    DeviceResult<uint8_t> readParam(uint8_t index);
    // All nine; the first index that fails is the error.
    DeviceResult<ParamValues> readParams();
    // Writes one parameter; the value is the one the device echoed.
    DeviceResult<uint8_t> writeParam(uint8_t index, uint16_t value);

    // The six clock fields, decoded; seconds are always 0.
    DeviceResult<QDateTime> readClock();
    // Sets the clock field by field to `time` (seconds are not sent). A
    // year outside 2000..2099 is refused before anything is sent; a failed
    // field stops the rest, the fields before it stay set.
    DeviceStatus setClock(const QDateTime &time);

    // Temp (0), RH (1) or EMC (2), in signed tenths.
    DeviceResult<int16_t> readMeasurement(uint8_t index);
    // The probe state byte; bit 4 (ProbeErrorBit) is a probe fault.
    DeviceResult<uint8_t> readProbeState();

    // Reads page `page` (two blocks) into the image. A reply is taken only
    // for the block asked; blocks are tried like short exchanges. A first
    // half accepted stays in the image when the second one fails.
    DeviceStatus readPage(uint8_t page, ConfigImage &image, const Progress &progress = {});
    // Writes the image's page `page` as it stands (two blocks, each tried
    // like a short exchange).
    DeviceStatus writePage(uint8_t page, const ConfigImage &image, const Progress &progress = {});

    // ---- complete operations ---------------------------------------------
    // Opens the link, waits for the device, runs `steps` (a callable
    // returning a DeviceResult) and closes the link.
    template <typename Steps>
    auto run(Steps &&steps) -> decltype(steps());

private:
    DeviceResult<uint16_t> readShort(uint8_t command, uint8_t index);
    DeviceResult<uint16_t> writeShort(uint8_t command, uint8_t index, uint16_t value);
    // Sends a block request (with the block buffer's data when withData)
    // and receives a reply of replyLength bytes.
    bool requestBlock(uint8_t block, uint8_t command, bool withData, int replyLength);
    bool readBlock(uint8_t block);
    bool writeBlock(uint8_t block);
    // Notes the failure in the running operation, for the link's host.
    DeviceError failed(DeviceError error);
    DeviceError noReply(const QString &what);
    DeviceError linkError(const QString &text) const;
    DeviceError busyOrLinkError() const;
    static DeviceError absent();

    DeviceLink &m_link;
};

template <typename Steps>
auto DeviceSession::run(Steps &&steps) -> decltype(steps())
{
    try {
        DeviceOperation operation(m_link);
        if (!operation)
            return busyOrLinkError();
        if (!waitForDevice())
            return absent();
        return steps();
    } catch (const LinkAbandoned &error) {
        return linkError(error.text());
    }
}
