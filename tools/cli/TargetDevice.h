#pragma once

#include "settings/Settings.h"
#include "device/DeviceSession.h"
#include "device/Workbench.h"
#include "image/ConfigImage.h"
#include "image/ParamFile.h"
#include "link/DeviceLink.h"
#include "link/DeviceOperation.h"
#include "link/LinkHost.h"

#include <QDateTime>
#include <QDeadlineTimer>

#include <optional>

class Output;

// One display as the command line works with it: one device operation
// open for the whole command, closed by the destructor, and each step's
// failure turned into a CliError with its exit code (3 no answer, 4 link).
// A wait for the turn at a comm server is said on standard error.
class TargetDevice : private LinkHost {
public:
    TargetDevice(const TCommSetup &setup, Output &out);
    ~TargetDevice() override;
    TargetDevice(const TargetDevice &) = delete;
    TargetDevice &operator=(const TargetDevice &) = delete;

    // Opens the link and asks for the display until it answers, for at most
    // waitMs (0: one presence exchange with its attempts).
    void begin(int waitMs);

    ParamValues readParams();
    // Returns the value the display echoed.
    uint8_t writeParam(uint8_t index, uint8_t value);
    QDateTime readClock();
    void writeClock(const QDateTime &time);
    int16_t readMeasurement(uint8_t index);
    uint8_t readProbeState();
    PageBuffer readPage(uint8_t page);
    // progress: after each block the display took (1, then 2 of 2).
    void writePage(uint8_t page, const PageBuffer &bytes, const DeviceSession::Progress &progress = {});

private:
    void appendStatus(const QString &) override {}
    void showConnectError(const QString &text) override { m_connectError = text; }
    void setBusyCursor(bool) override {}
    bool stopRequested() override;
    bool abandonRequested() override;
    void serverWaitStarting() override;
    void serverWaitEnded() override;
    void open(bool untilDeadline);
    // A link error when the comm server said its line is gone.
    void lineLostGuard() const;

    // The step's value, or a CliError naming `what` the display failed at.
    template <typename T>
    T take(const DeviceResult<T> &result, const QString &what) const;

    // The same device side as the window's; the command keeps one device
    // operation open and runs the steps inside it.
    Workbench m_bench;
    TCommSetup &m_setup = m_bench.CommSetup;
    DeviceLink &m_link = m_bench.Link;
    DeviceSession &m_session = m_bench.Session;
    std::optional<DeviceOperation> m_operation;
    Output &m_out;
    // Set by begin() for the wait for the display (and for a link that is
    // not there yet); the turn at a comm server has its own bound.
    QDeadlineTimer m_waitDeadline;
    bool m_waitingForServer = false;
    bool m_serverWaited = false;    // the open waited for the comm server's turn
    bool m_writingBlocks = false;   // a page write: a stop waits for the block under way
    QString m_connectError;
    // Pages travel through the workbench's image, as in the tool.
    ConfigImage &m_image = m_bench.Image;
};
