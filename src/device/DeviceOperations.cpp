/*
 * The body is empty, so connectDeviceOperations makes no connections.
 */
#include "ui/FormConfigZudured.h"

void TFormConfigZudured::connectDeviceOperations()
{
}
