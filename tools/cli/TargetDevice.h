#pragma once

#include "app/Settings.h"
#include "image/ParamFile.h"
#include "link/DeviceLink.h"
#include "link/LinkHost.h"

#include <QDateTime>
#include <QDeadlineTimer>

// One display as the command line works with it: the link opened once for
// the whole command and closed by the destructor, and each operation's
// failure turned into a CliError with its exit code (3 no answer, 4 link).
class TargetDevice : private LinkHost {
public:
    explicit TargetDevice(const TCommSetup &setup);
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
    void writePage(uint8_t page, const PageBuffer &bytes);

private:
    void appendStatus(const QString &) override {}
    void showConnectError(const QString &text) override { m_connectError = text; }
    void setBusyCursor(bool) override {}

    uint16_t readShort(uint8_t command, uint8_t index, const QString &what);
    void writeShort(uint8_t command, uint8_t index, uint16_t value, const QString &what);
    void readBlock(uint8_t block, BlockBuffer &bytes);
    void writeBlock(uint8_t block, const BlockBuffer &bytes);

    TCommSetup m_setup;
    DeviceLink m_link;
    QString m_connectError;
};
