#pragma once

#include <QString>
#include <QTemporaryDir>

// Things on a real file system that are no regular files, and a small
// file system of its own that can be filled up. Each maker returns false
// when the system does not allow it here (most need root); `why` then
// says so, for QSKIP.

bool makeFifo(const QString &path, QString &why);
// A character device node with the numbers of /dev/null.
bool makeNullDevice(const QString &path, QString &why);
// Makes at `path` the thing the refusal text `kind` names: "a FIFO (named
// pipe)", "a character device node" or "a folder".
bool makeNonRegular(const QString &kind, const QString &path, QString &why);

// A tmpfs of `kib` KiB mounted on a temporary folder for the lifetime of
// the object.
class TmpfsMount {
public:
    explicit TmpfsMount(int kib);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool isMounted() const { return m_mounted; }
    const QString &why() const { return m_why; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Writes a filler file until the file system has no byte left.
    void fillUp() const;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};
