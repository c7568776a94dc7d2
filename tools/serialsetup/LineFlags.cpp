/*
 * Builds a termios in memory only; the caller applies it to a device. Raw mode comes first,
 * because it also sets 8 data bits and no parity, which the framing then replaces.
 */
#include "LineFlags.h"

void setLineFlags(termios &tio, const LineFraming &framing)
{
    ::cfmakeraw(&tio);
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // A size outside 5 to 8 becomes 8, which keeps the index below within 0 to 3.
    const int dataBits = framing.dataBits < 5 || framing.dataBits > 8 ? 8 : framing.dataBits;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
    tio.c_cflag |= CLOCAL | CREAD | sizes[dataBits - 5];
    if (framing.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    switch (framing.parity) {
    case 'E': tio.c_cflag |= PARENB; break;
    case 'O': tio.c_cflag |= PARENB | PARODD; break;
    case 'M': tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 'S': tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK | ISTRIP);
    if (tio.c_cflag & PARENB)
        tio.c_iflag |= INPCK | IGNPAR;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
}
