/*
 * Defines the window's monitoring, log and OSD steps as functions that return without any effect.
 */
#include "ui/FormConfigZudured.h"

void TFormConfigZudured::connectMonitoring()
{
}

void TFormConfigZudured::applyLogSettings()
{
}

void TFormConfigZudured::createOsd()
{
}

void TFormConfigZudured::applyOsdSettings()
{
}

void TFormConfigZudured::collectOsdSettings()
{
}

void TFormConfigZudured::releaseOsd()
{
}
