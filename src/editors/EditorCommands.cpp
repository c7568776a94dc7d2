/*
 * The body is empty, so connectEditors makes no connections here.
 */
#include "ui/FormConfigZudured.h"

void TFormConfigZudured::connectEditors()
{
}
