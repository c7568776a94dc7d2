#pragma once

// Sets any bit rate, standard or not, on a serial descriptor through the
// kernel's termios2 interface (a unit of its own: its header clashes with
// <termios.h>). False when the line does not take it.
bool SetSerialBitRate(int fd, int bitsPerSecond);
