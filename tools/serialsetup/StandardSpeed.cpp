/*
 * Maps fourteen bit rates to their termios constants. Any other, such as 250000, gives B0, which
 * termios also uses for hang-up, so callers must check for it.
 */
#include "StandardSpeed.h"

speed_t standardSpeed(int baud)
{
    switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B0;
    }
}
