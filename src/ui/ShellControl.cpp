/*
 * Entering tray mode shows the window; the other functions do nothing.
 */
#include "ui/FormConfigZudured.h"

void TFormConfigZudured::connectShell()
{
}

void TFormConfigZudured::startHelp()
{
}

void TFormConfigZudured::stopHelp()
{
}

void TFormConfigZudured::EnterTrayMode()
{
    show();
}
