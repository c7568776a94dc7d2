#pragma once

#include "device/DeviceSession.h"
#include "device/LinkStatus.h"
#include "image/ConfigImage.h"
#include "image/PageCompare.h"
#include "link/DeviceLink.h"
#include "settings/Settings.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <array>
#include <functional>
#include <initializer_list>

// The device side of the tool, without a window: the link, the tool's
// copies of what the display holds (parameters, clock, flash image) and
// the operations the menus and the command line run on them.
//
// An operation opens its own device operation (open, wait for the
// device, exchanges, close) unless it says it runs inside one. Its
// outcome is TransferError (true when it failed); the memo lines the
// operator reads come as statusLine(), and what changed comes as the
// other signals, which a window shows and a command line may ignore.
class Workbench : public QObject {
    Q_OBJECT

public:
    explicit Workbench(LinkHost &host, QObject *parent = nullptr);

    TCommSetup CommSetup;
    DeviceLink Link;
    DeviceSession Session{Link};
    // The link's state and the readings' age.
    LinkStatus Status;
    // The tool's copy of the device parameters.
    std::array<uint8_t, DeviceSession::ParamCount> ParamTable{};
    // The last clock read; the zero of the date-time scale until then.
    QDateTime DeviceTime{QDate(1899, 12, 30), QTime(0, 0)};
    // The PC's local date and time, as the clock write takes it.
    std::function<QDateTime()> CurrentPCTime = [] { return QDateTime::currentDateTime(); };
    ConfigImage Image;
    // The image holds what no file holds yet.
    bool BufferChanged = false;
    // The outcome of the last operation: true when it failed.
    bool TransferError = false;
    // What the display held in each page when last read or written.
    pagecompare::DisplayPages SeenDisplayPages;

    // The parts of Read All in their order: what each reads, its progress
    // in blocks, and the memo line when it fails.
    enum class ReadAllPart { Params, CharsetPage, ProgramPage, Clock, Measurements };
    struct ReadAllStep {
        ReadAllPart part;
        QString name;
        int blocks;
        QString errorLine;
    };
    static QList<ReadAllStep> readAllSteps();
    static constexpr int BlocksPerPage = 2;

    // Several operations run as one command (Measure All): its outcome is a
    // failure when any of them failed. note() after each; finish() at the
    // end sets the outcome, unless the tool is shutting down.
    class Combined {
    public:
        explicit Combined(Workbench &bench) : m_bench(bench) {}
        void note() { m_failed = m_failed || m_bench.TransferError; }
        void finish();

    private:
        Workbench &m_bench;
        bool m_failed = false;
    };

    // ---- inside an open device operation ---------------------------------
    // Waits for the device; says in the memo when the wait gave up.
    bool deviceAnswers();
    // Writes one parameter; the table takes the echo.
    bool writeParam(uint16_t value, uint8_t index);
    // One quantity (0 Temp, 1 RH, 2 EMC), after waiting for the device.
    bool readMeasurement(uint8_t index);
    bool readProbeState();
    // One page between the image and the display; TransferError is the
    // outcome. blocksDone, when given, gets the blocks the display took.
    void readFlashPage(uint8_t page);
    void writeFlashPage(uint8_t page, int *blocksDone = nullptr);

    // ---- complete device operations ---------------------------------------
    void readParams();
    void writeParams();
    // A parameter control moved to `value`.
    enum class ParamChange {
        Unchanged,    // the table holds the value already: nothing sent
        Refused,      // another operation runs: the control keeps the value
        Written,
        NotWritten,   // the control must show the table's value again
    };
    ParamChange changeParam(uint8_t index, int value);
    // The error is returned for the caller to report (a box or a notice).
    DeviceResult<QDateTime> readClock();
    void writeClock();
    void readMeasurementCommand(uint8_t index);
    // True when the image's page now holds the display's.
    bool readPage(uint8_t page);
    // The image's page to the display; errorLine in the memo when it fails.
    void writePage(uint8_t page, const QString &errorLine);
    // The display's pages into `display`, in one device operation; false,
    // with the memo line written, when they could not all be read.
    bool readDisplayPages(std::initializer_list<uint8_t> pages, ConfigImage &display);

    // Compare before write: whether writing the image's page would
    // overwrite a change made on the display since this run last read or
    // wrote it. Known only for a page seen before; reads the display's page.
    enum class PageWriteCheck { Write, DisplayChanged, ReadFailed };
    PageWriteCheck checkPageWrite(uint8_t page);

Q_SIGNALS:
    void statusLine(const QString &line);
    // ParamTable[index] is to be shown.
    void paramChanged(uint8_t index);
    void clockRead(const QDateTime &time);
    // The display's clock was set to `time` (no seconds).
    void clockWritten(const QDateTime &time);
    void measurementRead(uint8_t index, int16_t value);
    void measurementFailed(uint8_t index);
    void probeStateRead(bool fault);
    // The image's page now holds the display's (inside the operation).
    void pageRead(uint8_t page);
    // Blocks of the page transfer under way done so far.
    void pageProgress(int blocksDone);
    // Status changed outside the link host's own calls.
    void linkStatusChanged();

private:
    void noteReadingGood(LinkStatus::Reading reading);
    void reportHalfWrittenPage(uint8_t page);
};
