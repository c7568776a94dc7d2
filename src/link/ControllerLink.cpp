#include "ui/FormConfigZudured.h"

void TFormConfigZudured::closeLinkAtShutdown()
{
    if (CommSetup.LinkOpen)
        CommSetup.LinkOpen = Link.CloseLink();
}
