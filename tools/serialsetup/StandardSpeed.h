#pragma once

#include <termios.h>

// The termios speed constant for a bit rate, B0 when there is none.
speed_t standardSpeed(int baud);
