/*
 * Reads the three probe values and the probe state with one command, told apart by the index sent
 * with it. A click handler runs readMeasurementCommand, which holds the link while the value and
 * then the state are read, and reports the result in TransferError.
 */
#include "monitor/PanelSonda.h"
#include "ui/FormConfigZudured.h"

namespace {
constexpr uint8_t kProbeStateIndex = 3;
constexpr uint8_t kProbeErrorBit = 0x10;
} // namespace

TPanelSonda *TFormConfigZudured::probePanel(uint8_t index) const
{
    // The order is the index sent to the device: 0, 1 and 2. The index is not checked, so callers
    // must stay in that range.
    TPanelSonda *const panels[] = {PanelSondaTemp, PanelSondaRH, PanelSondaEMC};
    return panels[index];
}

bool TFormConfigZudured::ReadMeasurement(uint8_t index)
{
    if (!Link.WaitForDevice()) {
        AddStatusLine(QStringLiteral("Detect device error !!!"));
        return false;
    }
    TPanelSonda *panel = probePanel(index);
    uint16_t value = 0;
    if (!Link.ExchangeShort(CommSetup.ComMeasure, index, value, Link.ShortReplyLength(), 0, false)) {
        panel->setState(sError);
        return false;
    }
    panel->setState(sActiv);
    // The reply is unsigned; the cast restores the sign, so 0xFFF6 is shown as -10.
    panel->setValue(int16_t(value));
    return true;
}

bool TFormConfigZudured::ReadProbeState()
{
    if (!Link.WaitForDevice()) {
        AddStatusLine(QStringLiteral("Detect device error !!!"));
        return false;
    }
    uint16_t value = 0;
    if (!Link.ExchangeShort(CommSetup.ComMeasure, kProbeStateIndex, value, Link.ShortReplyLength(), 0, false)) {
        AddStatusLine(QStringLiteral("State sonde error !!!"));
        return false;
    }
    // Bit 4 is the probe fault; it decides all three panels together.
    const TSondaState state = (value & kProbeErrorBit) ? sError : sActiv;
    for (TPanelSonda *panel : {PanelSondaTemp, PanelSondaRH, PanelSondaEMC})
        panel->setState(state);
    return true;
}

void TFormConfigZudured::readMeasurementCommand(uint8_t index)
{
    if (!Link.BeginDeviceOperation())
        return;
    // Failure is assumed until both reads succeed; after a failed value the state is not asked
    // for.
    TransferError = true;
    if (ReadMeasurement(index) && ReadProbeState())
        TransferError = false;
    Link.EndDeviceOperation();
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
    for (void (TFormConfigZudured::*step)() :
         {&TFormConfigZudured::MTempClick, &TFormConfigZudured::MRHClick, &TFormConfigZudured::MEMCClick}) {
        if (Link.ShuttingDown())
            return;
        (this->*step)();
        // Each step overwrites TransferError, so an early failure is gathered here and written
        // back after the loop.
        failed = failed || TransferError;
    }
    TransferError = failed;
}
