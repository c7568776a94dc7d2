/*
 * Passes the window's shutdown on to Link through BeginShutdown.
 */
#include "ui/FormConfigZudured.h"

void TFormConfigZudured::closeLinkAtShutdown()
{
    Link.BeginShutdown();
}
