#pragma once

#include <termios.h>

// Character framing of a serial line.
struct LineFraming {
    int dataBits = 8;      // 5 to 8
    char parity = 'E';     // N, E, O, M (mark), S (space)
    int stopBits = 1;      // 1 or 2
};

// Makes `tio` a raw line with the given framing, as the tool, the comm
// server and the simulator all use it: no echo, no line editing, no flow
// control, modem lines ignored and left as they are at close, and on a
// non-blocking descriptor a read with nothing waiting says EAGAIN (VMIN 1),
// so that 0 only means hang-up. With parity on, received parity is checked
// and a byte that fails it is dropped: the frame it belonged to comes short
// and its length or checksum refuses it. The bit rate is set apart
// (setBitRate).
void setLineFlags(termios &tio, const LineFraming &framing);
