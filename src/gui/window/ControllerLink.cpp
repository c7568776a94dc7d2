/*
 * Passes the window's shutdown on to the device link.
 */
#include "window/FormConfigZudured.h"

void TFormConfigZudured::closeLinkAtShutdown()
{
    Link.BeginShutdown();
}
