#include "window/FormConfigZudured.h"

void TFormConfigZudured::connectDeviceOperations()
{
    buildParamControls();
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

bool TFormConfigZudured::deviceAnswers()
{
    if (Session.waitForDevice())
        return true;
    AddStatusLine(QStringLiteral("Detect device error !!!"));
    return false;
}
