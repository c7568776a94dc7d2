#pragma once

// Sets the bit rate of a serial descriptor, both directions, through the
// kernel's termios2 interface: a standard rate by its code, any other one
// as it is (a unit of its own: the kernel's header clashes with
// <termios.h>). False, with errno set, when the line does not take it.
bool setBitRate(int fd, int bitsPerSecond);
// The output bit rate the descriptor's line is set to; -1, with errno set,
// when it cannot be read.
int bitRate(int fd);
