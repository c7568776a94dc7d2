/*
 * Reads and sets a line's speed with the kernel's termios2 calls. Setting starts from the current
 * settings and changes only the speed fields, so framing and other flags stay as they were.
 */
#include "BitRate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace {
// The kernel's code for a standard rate, BOTHER for any other.
unsigned rateCode(int bitsPerSecond)
{
    struct Rate {
        int bitsPerSecond;
        unsigned code;
    };
    static const Rate rates[] = {{110, B110},       {300, B300},       {600, B600},       {1200, B1200},
                                 {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},
                                 {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},
                                 {460800, B460800}, {921600, B921600}};
    for (const Rate &rate : rates)
        if (rate.bitsPerSecond == bitsPerSecond)
            return rate.code;
    return BOTHER;
}
} // namespace

int bitRate(int fd)
{
    struct termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return -1;
    return int(tio.c_ospeed);
}

bool setBitRate(int fd, int bitsPerSecond)
{
    struct termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    const unsigned code = rateCode(bitsPerSecond);
    // The input speed has its own code field, IBSHIFT bits above the output one. Both are cleared
    // first, since OR-ing onto an old code would mix the two.
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= code | (code << IBSHIFT);
    // With BOTHER the kernel takes the number itself: 250000 is not in the table, so it goes
    // through here.
    tio.c_ispeed = speed_t(bitsPerSecond);
    tio.c_ospeed = speed_t(bitsPerSecond);
    return ::ioctl(fd, TCSETS2, &tio) == 0;
}
