#pragma once

#include "LineFlags.h"

#include <termios.h>

// One serial device (a port, or a pseudo-terminal standing in for one),
// opened non-blocking for this process alone: an advisory lock, which the
// tool, the comm server and the simulator all take and respect, and the
// kernel's exclusive mode against any other program. close() gives the
// line back with the settings it had at the open.
class SerialDevice {
public:
    // Where open() or configure() stopped.
    enum class Step { None, Open, Lock, Attributes, Framing, BitRate };

    SerialDevice() = default;
    ~SerialDevice() { close(); }
    SerialDevice(const SerialDevice &) = delete;
    SerialDevice &operator=(const SerialDevice &) = delete;

    // False with failedStep() and error() set, the device closed.
    bool open(const char *path);
    // A raw line with this framing (setLineFlags), the bit rate as it was
    // at the open. False with failedStep() and error() set when the device
    // refused the framing or did not take its parity (a pseudo-terminal
    // has none); the device stays open.
    bool configure(const LineFraming &framing);
    // The same for the bit rate.
    bool setRate(int bitsPerSecond);
    void close();

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // A pseudo-terminal has no line: it may refuse what only a line needs.
    bool isPseudoTerminal() const;
    Step failedStep() const { return m_failedStep; }
    int error() const { return m_error; }

private:
    bool fail(Step step);
    bool failOpen(Step step);

    int m_fd = -1;
    termios m_original {};
    Step m_failedStep = Step::None;
    int m_error = 0;
};
