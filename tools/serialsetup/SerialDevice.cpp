#include "SerialDevice.h"

#include "BitRate.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
// Linux numbers the pseudo-terminal slaves under these major numbers.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;
} // namespace

bool SerialDevice::fail(Step step)
{
    m_error = errno;
    m_failedStep = step;
    return false;
}

bool SerialDevice::failOpen(Step step)
{
    fail(step);
    // Nothing was set yet: nothing to give back.
    ::close(m_fd);
    m_fd = -1;
    return false;
}

bool SerialDevice::open(const char *path)
{
    close();
    m_failedStep = Step::None;
    m_error = 0;
    m_fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return fail(Step::Open);
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        return failOpen(Step::Lock);
    if (::tcgetattr(m_fd, &m_original) != 0)
        return failOpen(Step::Attributes);
    ::ioctl(m_fd, TIOCEXCL);
    return true;
}

bool SerialDevice::configure(const LineFraming &framing)
{
    termios wanted = m_original;
    setLineFlags(wanted, framing);
    if (::tcsetattr(m_fd, TCSANOW, &wanted) != 0)
        return fail(Step::Framing);
    // tcsetattr says yes when any one setting was taken; a pseudo-terminal
    // drops the parity bit and takes the rest. Whether the parity was taken
    // is checked, to be said (a pseudo-terminal also makes every byte 8
    // bits, but carries what it is given).
    constexpr tcflag_t kParityBits = PARENB | PARODD | CMSPAR;
    termios taken {};
    if (::tcgetattr(m_fd, &taken) != 0)
        return fail(Step::Framing);
    if ((taken.c_cflag & kParityBits) != (wanted.c_cflag & kParityBits)) {
        errno = EINVAL;
        return fail(Step::Framing);
    }
    return true;
}

bool SerialDevice::setRate(int bitsPerSecond)
{
    return setBitRate(m_fd, bitsPerSecond) || fail(Step::BitRate);
}

void SerialDevice::close()
{
    if (m_fd < 0)
        return;
    ::tcsetattr(m_fd, TCSANOW, &m_original);
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);    // also ends the advisory lock
    m_fd = -1;
}

bool SerialDevice::isPseudoTerminal() const
{
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned major = ::major(info.st_rdev);
    return major >= kPtySlaveMajorFirst && major <= kPtySlaveMajorLast;
}
