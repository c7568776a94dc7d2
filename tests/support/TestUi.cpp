#include "TestUi.h"
