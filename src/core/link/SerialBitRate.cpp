/*
 * Reads the line's current settings, changes the rate alone and writes them back, so framing set
 * earlier is kept.
 */
#include "link/SerialBitRate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool SetSerialBitRate(int fd, int bitsPerSecond)
{
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    // BOTHER makes the kernel take the rate from c_ispeed and c_ospeed; the old rate bits must be
    // cleared first, for input (IBSHIFT) as well.
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = speed_t(bitsPerSecond);
    tio.c_ospeed = speed_t(bitsPerSecond);
    return ioctl(fd, TCSETS2, &tio) == 0;
}
