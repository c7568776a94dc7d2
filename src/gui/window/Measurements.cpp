/*
 * Reads the three measurements, one at a time or as one combined command. Indexes 0, 1 and 2 mean
 * Temp, RH and EMC both in the panel lookup and in the read commands, so the two orders must stay
 * alike.
 */
#include "monitor/PanelSonda.h"
#include "window/FormConfigZudured.h"

// The caller must pass 0, 1 or 2; index 1, for example, gives PanelSondaRH.
TPanelSonda *TFormConfigZudured::probePanel(uint8_t index) const
{
    TPanelSonda *const panels[] = {PanelSondaTemp, PanelSondaRH, PanelSondaEMC};
    return panels[index];
}

void TFormConfigZudured::MTempClick()
{
    Bench.readMeasurementCommand(0);
}

void TFormConfigZudured::MRHClick()
{
    Bench.readMeasurementCommand(1);
}

void TFormConfigZudured::MEMCClick()
{
    Bench.readMeasurementCommand(2);
}

void TFormConfigZudured::MReadMeasureClick()
{
    Workbench::Combined outcome(Bench);
    const auto step = [this, &outcome](const QString &name, void (TFormConfigZudured::*operation)()) {
        // outcome is noted after each read, so finish() comes only once the steps have run.
        return CommandStep{name, 0, [this, &outcome, operation] {
                               (this->*operation)();
                               outcome.note();
                           }};
    };
    runCommand(QStringLiteral("Read Measure"), {step(QStringLiteral("Temp"), &TFormConfigZudured::MTempClick),
                                                step(QStringLiteral("RH"), &TFormConfigZudured::MRHClick),
                                                step(QStringLiteral("EMC"), &TFormConfigZudured::MEMCClick)});
    outcome.finish();
}
