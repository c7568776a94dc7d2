/*
 * Reads the port's settings, replaces only the two speeds and writes them back.
 */
#include "CustomBaud.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool setCustomBaud(int fd, int baud)
{
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    tio.c_cflag &= ~CBAUD;
    // BOTHER makes the kernel take the rate from c_ospeed, not a fixed code.
    tio.c_cflag |= BOTHER;
    tio.c_cflag &= ~(CBAUD << IBSHIFT);
    tio.c_cflag |= BOTHER << IBSHIFT;
    tio.c_ispeed = speed_t(baud);
    tio.c_ospeed = speed_t(baud);
    // TCSETS2 acts at once, without waiting for unsent output.
    return ioctl(fd, TCSETS2, &tio) == 0;
}
