#include "device/Workbench.h"

#include "image/ParamFile.h"
#include "link/DeviceOperation.h"

#include <QScopeGuard>

#include <cstdio>
#include <memory>

Workbench::Workbench(LinkHost &host, QObject *parent)
    : QObject(parent)
    , Link(CommSetup, host)
{
}

QList<Workbench::ReadAllStep> Workbench::readAllSteps()
{
    return {
        {ReadAllPart::Params, QStringLiteral("parameters"), 0, QStringLiteral("Error read params !!!")},
        {ReadAllPart::CharsetPage, QStringLiteral("character set page"), BlocksPerPage,
         QStringLiteral("Error read ascii !!!")},
        {ReadAllPart::ProgramPage, QStringLiteral("display program page"), BlocksPerPage,
         QStringLiteral("Error read strings !!!")},
        {ReadAllPart::Clock, QStringLiteral("clock"), 0, QStringLiteral("Error read clock !!!")},
        {ReadAllPart::Measurements, QStringLiteral("measurements"), 0, QStringLiteral("Error read measure !!!")},
    };
}

void Workbench::Combined::finish()
{
    if (!m_bench.Link.ShuttingDown())
        m_bench.TransferError = m_failed;
}

bool Workbench::deviceAnswers()
{
    if (Session.waitForDevice())
        return true;
    // A wait that the program's end cut short says nothing of the display.
    if (!Link.ShuttingDown())
        Q_EMIT statusLine(QStringLiteral("Detect device error !!!"));
    return false;
}

void Workbench::noteReadingGood(LinkStatus::Reading reading)
{
    Status.readingGood(reading, QDateTime::currentDateTime());
    Q_EMIT linkStatusChanged();
}

// ---- parameters -------------------------------------------------------------

bool Workbench::writeParam(uint16_t value, uint8_t index)
{
    const DeviceResult<uint8_t> echo = Session.writeParam(index, value);
    if (echo)
        ParamTable[index] = *echo;
    Q_EMIT paramChanged(index);
    return echo.ok();
}

void Workbench::readParams()
{
    DeviceOperation operation(Link);
    if (!operation)
        return;
    TransferError = false;
    if (!deviceAnswers())
        return;
    for (uint8_t index = 0; index < DeviceSession::ParamCount; ++index) {
        const DeviceResult<uint8_t> value = Session.readParam(index);
        if (value)
            ParamTable[index] = *value;
        else
            TransferError = true;
        Q_EMIT paramChanged(index);
    }
}

void Workbench::writeParams()
{
    DeviceOperation operation(Link);
    if (!operation)
        return;
    TransferError = false;
    if (deviceAnswers()) {
        for (uint8_t index = DeviceSession::FirstWritableParam; index < DeviceSession::ParamCount; ++index) {
            const DeviceResult<uint8_t> echo = Session.writeParam(index, ParamTable[index]);
            if (echo)
                ParamTable[index] = *echo;
            else
                TransferError = true;
            Q_EMIT paramChanged(index);
        }
    }
    operation.end();
    if (TransferError)
        Q_EMIT statusLine(QStringLiteral("Error write some/all parameters !!!"));
}

Workbench::ParamChange Workbench::changeParam(uint8_t index, int value)
{
    if (value == ParamTable[index])
        return ParamChange::Unchanged;
    // Refused while another operation runs (a drag's later positions while
    // its first one is written): the control keeps the new value until
    // the running write sets it back.
    if (Link.LinkBusy() || Link.ShuttingDown())
        return ParamChange::Refused;
    bool written = false;
    // Runs after the bracket has closed, also when a link error ends the
    // write: a control must never show a value the display did not take.
    const auto notWritten = qScopeGuard([this, index, &written] {
        if (written || Link.ShuttingDown())
            return;
        Q_EMIT paramChanged(index);
        Q_EMIT statusLine(QStringLiteral("Parameter %1 was not written: it stays %2 !!!")
                              .arg(ParamFileKey(index))
                              .arg(ParamTable[index]));
    });
    DeviceOperation operation(Link);
    if (!operation || !deviceAnswers())
        return ParamChange::NotWritten;
    written = writeParam(uint16_t(value), index);
    if (!written)
        Q_EMIT statusLine(QStringLiteral("Error send param !!!"));
    return written ? ParamChange::Written : ParamChange::NotWritten;
}

// ---- clock --------------------------------------------------------------------

DeviceResult<QDateTime> Workbench::readClock()
{
    DeviceOperation operation(Link);
    if (!operation)
        return DeviceError{DeviceFailure::Busy, QString()};
    TransferError = true;
    if (!deviceAnswers())
        return DeviceError{DeviceFailure::Absent, QString()};
    const DeviceResult<QDateTime> time = Session.readClock();
    if (time) {
        DeviceTime = *time;
        Q_EMIT clockRead(DeviceTime);
        noteReadingGood(LinkStatus::Clock);
        TransferError = false;
    }
    return time;
}

void Workbench::writeClock()
{
    DeviceOperation operation(Link);
    if (!operation)
        return;
    if (!deviceAnswers())
        return;
    const QDateTime now = CurrentPCTime();
    const DeviceStatus set = Session.setClock(now);
    if (set) {
        Q_EMIT statusLine(QStringLiteral("Clock successfully set"));
        // The display keeps no seconds.
        Q_EMIT clockWritten(now.addSecs(-now.time().second()));
    }
    else if (set.error().kind == DeviceFailure::OutOfRange)
        Q_EMIT statusLine(
            QStringLiteral("PC year %1 is outside 2000..2099, clock not set !!!").arg(now.date().year()));
    else
        Q_EMIT statusLine(QStringLiteral("Error set clock !!!"));
}

// ---- measurements ---------------------------------------------------------------

bool Workbench::readMeasurement(uint8_t index)
{
    if (!deviceAnswers())
        return false;
    const DeviceResult<int16_t> value = Session.readMeasurement(index);
    if (!value) {
        Q_EMIT measurementFailed(index);
        return false;
    }
    Q_EMIT measurementRead(index, *value);
    noteReadingGood(LinkStatus::Reading(index));
    return true;
}

bool Workbench::readProbeState()
{
    if (!deviceAnswers())
        return false;
    const DeviceResult<uint8_t> state = Session.readProbeState();
    if (!state) {
        Q_EMIT statusLine(QStringLiteral("State sonde error !!!"));
        return false;
    }
    // Bit 4 is the probe fault; it decides all three readings together.
    Q_EMIT probeStateRead((*state & DeviceSession::ProbeErrorBit) != 0);
    return true;
}

void Workbench::readMeasurementCommand(uint8_t index)
{
    DeviceOperation operation(Link);
    if (!operation)
        return;
    TransferError = true;
    if (readMeasurement(index) && readProbeState())
        TransferError = false;
}

// ---- flash pages -----------------------------------------------------------------

void Workbench::readFlashPage(uint8_t page)
{
    if (!Link.LinkOpen())
        return;
    TransferError = !Session.readPage(page, Image, [this](int done, int) { Q_EMIT pageProgress(done); }).ok();
}

void Workbench::writeFlashPage(uint8_t page, int *blocksDone)
{
    if (!Link.LinkOpen())
        return;
    const auto progress = [this, blocksDone](int done, int) {
        if (blocksDone)
            *blocksDone = done;
        Q_EMIT pageProgress(done);
    };
    TransferError = !Session.writePage(page, Image, progress).ok();
}

bool Workbench::readPage(uint8_t page)
{
    DeviceOperation operation(Link);
    if (!operation)
        return false;
    if (!deviceAnswers())
        return false;
    readFlashPage(page);
    if (TransferError)
        return false;
    SeenDisplayPages.remember(page, Image.page(page));
    Q_EMIT pageRead(page);
    BufferChanged = true;
    return true;
}

void Workbench::writePage(uint8_t page, const QString &errorLine)
{
    DeviceOperation operation(Link);
    if (!operation)
        return;
    if (!deviceAnswers())
        return;
    int blocksDone = 0;
    // Also when an exit or a lost link cuts the write.
    const auto halfWritten = qScopeGuard([this, page, &blocksDone] {
        if (blocksDone == 1)
            reportHalfWrittenPage(page);
    });
    // Until the write is through, the display holds some mixture of the
    // old page and the new one, also when a lost link ends it: a later
    // write is not asked about.
    SeenDisplayPages.forget(page);
    writeFlashPage(page, &blocksDone);
    if (TransferError) {
        Q_EMIT statusLine(errorLine);
        return;
    }
    SeenDisplayPages.remember(page, Image.page(page));
    Q_EMIT statusLine(QStringLiteral("Page %1 written to the display").arg(page));
}

// The first block went out and the second did not: the display holds a new
// first half and an old second half, which nothing else would tell.
void Workbench::reportHalfWrittenPage(uint8_t page)
{
    const QString line = QStringLiteral("Page %1 on the display may be half written: write it again.").arg(page);
    Q_EMIT statusLine(line);
    // At an exit nobody reads the memo any more.
    if (Link.ShuttingDown())
        std::fprintf(stderr, "zudured: %s\n", qPrintable(line));
}

bool Workbench::readDisplayPages(std::initializer_list<uint8_t> pages, ConfigImage &display)
{
    DeviceOperation operation(Link);
    if (!operation)
        return false;
    if (!deviceAnswers())
        return false;
    for (uint8_t page : pages) {
        TransferError = !Session.readPage(page, display).ok();
        if (TransferError) {
            Q_EMIT statusLine(QStringLiteral("Error read page %1 for compare !!!").arg(page));
            return false;
        }
    }
    return true;
}

// Asked only when the display's page is known from an earlier read or
// write in this run, it is no longer what was seen then, and writing would
// change it. A page never seen (the image came from a file) is written
// without asking: there is nothing to tell a change by.
Workbench::PageWriteCheck Workbench::checkPageWrite(uint8_t page)
{
    const std::optional<PageBuffer> &seen = SeenDisplayPages.known(page);
    if (!seen)
        return PageWriteCheck::Write;
    auto display = std::make_unique<ConfigImage>();
    if (!readDisplayPages({page}, *display))
        return PageWriteCheck::ReadFailed;
    return pagecompare::displayChangedSince(seen->data(), display->page(page), Image.page(page))
               ? PageWriteCheck::DisplayChanged
               : PageWriteCheck::Write;
}
