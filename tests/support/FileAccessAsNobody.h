#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

// While it lives, this thread's file access is checked as that of the
// user nobody when the tests run as root, whose rights ignore permission
// bits; for any other user it changes nothing, the bits apply already.
// Folders the test makes must let others in (chmod o+x) to be reached.
class FileAccessAsNobody {
public:
    FileAccessAsNobody()
    {
        if (::geteuid() != 0)
            return;
        ::setfsgid(kNobody);
        ::setfsuid(kNobody);
        m_changed = true;
    }
    ~FileAccessAsNobody()
    {
        if (!m_changed)
            return;
        ::setfsuid(0);
        ::setfsgid(0);
    }
    FileAccessAsNobody(const FileAccessAsNobody &) = delete;
    FileAccessAsNobody &operator=(const FileAccessAsNobody &) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool m_changed = false;
};
