#include "ui/FormConfigZudured.h"

void TFormConfigZudured::connectFileCommands()
{
}

void TFormConfigZudured::MSaveBINAllClick()
{
}
