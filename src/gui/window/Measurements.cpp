#include "monitor/PanelSonda.h"
#include "window/FormConfigZudured.h"

TPanelSonda *TFormConfigZudured::probePanel(uint8_t index) const
{
    TPanelSonda *const panels[] = {PanelSondaTemp, PanelSondaRH, PanelSondaEMC};
    return panels[index];
}

bool TFormConfigZudured::ReadMeasurement(uint8_t index)
{
    if (!deviceAnswers())
        return false;
    TPanelSonda *panel = probePanel(index);
    const DeviceResult<int16_t> value = Session.readMeasurement(index);
    if (!value) {
        panel->setState(sError);
        return false;
    }
    panel->setState(sActiv);
    panel->setValue(*value);
    noteReadingGood(LinkStatus::Reading(index));
    return true;
}

bool TFormConfigZudured::ReadProbeState()
{
    if (!deviceAnswers())
        return false;
    const DeviceResult<uint8_t> state = Session.readProbeState();
    if (!state) {
        AddStatusLine(QStringLiteral("State sonde error !!!"));
        return false;
    }
    // Bit 4 is the probe fault; it decides all three panels together.
    const TSondaState panelState = (*state & DeviceSession::ProbeErrorBit) ? sError : sActiv;
    for (TPanelSonda *panel : {PanelSondaTemp, PanelSondaRH, PanelSondaEMC})
        panel->setState(panelState);
    return true;
}

void TFormConfigZudured::readMeasurementCommand(uint8_t index)
{
    DeviceOperation operation(Link);
    if (!operation)
        return;
    TransferError = true;
    if (ReadMeasurement(index) && ReadProbeState())
        TransferError = false;
}

void TFormConfigZudured::MTempClick()
{
    readMeasurementCommand(0);
}

void TFormConfigZudured::MRHClick()
{
    readMeasurementCommand(1);
}

void TFormConfigZudured::MEMCClick()
{
    readMeasurementCommand(2);
}

void TFormConfigZudured::MReadMeasureClick()
{
    bool failed = false;
    const auto step = [this, &failed](const QString &name, void (TFormConfigZudured::*operation)()) {
        return CommandStep{name, 0, [this, &failed, operation] {
                               (this->*operation)();
                               failed = failed || TransferError;
                           }};
    };
    runCommand(QStringLiteral("Read Measure"), {step(QStringLiteral("Temp"), &TFormConfigZudured::MTempClick),
                                                step(QStringLiteral("RH"), &TFormConfigZudured::MRHClick),
                                                step(QStringLiteral("EMC"), &TFormConfigZudured::MEMCClick)});
    if (Link.ShuttingDown())
        return;
    TransferError = failed;
}
