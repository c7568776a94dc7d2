#pragma once

// Sets any bit rate on a serial descriptor through the kernel's termios2
// interface (a separate unit: its header clashes with <termios.h>).
bool setCustomBaud(int fd, int baud);
