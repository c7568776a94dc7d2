/*
 * Wires the window to the workbench in both directions. Menu actions call the window's handlers,
 * and the workbench's signals bring results back to the status line, the parameter controls, the
 * clock field, the probe panels and the title. A handler can therefore leave a good result alone,
 * as ReadClockClick does with the time it gets.
 */
#include "window/FormConfigZudured.h"

#include "device/DeviceClock.h"
#include "monitor/PanelSonda.h"

#include <QLineEdit>

void TFormConfigZudured::connectDeviceOperations()
{
    // Comes before followWorkbench, because ShowParam uses the control pointers without checking
    // them.
    buildParamControls();
    followWorkbench();
    onTriggered(MReadAll, &TFormConfigZudured::MReadAllClick);
    onTriggered(MClockRead, &TFormConfigZudured::ReadClockClick);
    onTriggered(MReadClock, &TFormConfigZudured::ReadClockClick);
    onTriggered(MClockWrite, &TFormConfigZudured::WritePCtimeClick);
    onTriggered(MWriteClock, &TFormConfigZudured::WritePCtimeClick);
    onTriggered(MMeasureAll, &TFormConfigZudured::MReadMeasureClick);
    onTriggered(MTemp, &TFormConfigZudured::MTempClick);
    onTriggered(MRH, &TFormConfigZudured::MRHClick);
    onTriggered(MEMC, &TFormConfigZudured::MEMCClick);
    onTriggered(MAsciiRead, &TFormConfigZudured::MAsciiReadClick);
    onTriggered(MStringsRead, &TFormConfigZudured::MStringsReadClick);
    onTriggered(MAsciiWrite, &TFormConfigZudured::MAsciiWriteClick);
    onTriggered(MStringsWrite, &TFormConfigZudured::MStringsWriteClick);
    onTriggered(MCompare, &TFormConfigZudured::MCompareClick);
}

void TFormConfigZudured::followWorkbench()
{
    connect(&Bench, &Workbench::statusLine, this, &TFormConfigZudured::AddStatusLine);
    connect(&Bench, &Workbench::paramChanged, this, &TFormConfigZudured::ShowParam);
    const auto showClock = [this](const QDateTime &time) { EditTime->setText(ClockText(time)); };
    connect(&Bench, &Workbench::clockRead, this, showClock);
    connect(&Bench, &Workbench::clockWritten, this, showClock);
    // The state is set along with the value, so a good reading ends the error state left by an
    // earlier failure.
    connect(&Bench, &Workbench::measurementRead, this, [this](uint8_t index, int16_t value) {
        probePanel(index)->setState(sActiv);
        probePanel(index)->setValue(value);
    });
    connect(&Bench, &Workbench::measurementFailed, this, [this](uint8_t index) { probePanel(index)->setState(sError); });
    // One fault flag covers the whole probe, so the three panels change together.
    connect(&Bench, &Workbench::probeStateRead, this, [this](bool fault) {
        for (TPanelSonda *panel : {PanelSondaTemp, PanelSondaRH, PanelSondaEMC})
            panel->setState(fault ? sError : sActiv);
    });
    // The title is rebuilt from its base, so a file name put there by a load or save gives way to
    // the star.
    connect(&Bench, &Workbench::pageRead, this, [this](uint8_t page) {
        pagesReplaced(replacement({page}));
        setWindowTitle(windowCaptionBase() + QStringLiteral(" *"));
    });
    connect(&Bench, &Workbench::pageProgress, this, &TFormConfigZudured::pageProgress);
    connect(&Bench, &Workbench::linkStatusChanged, this, &TFormConfigZudured::refreshLinkStatus);
}
