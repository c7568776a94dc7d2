#pragma once

#include <QByteArray>
#include <QString>

// The tool's side of a pseudo-terminal or serial line, raw, for tests that
// talk to zav-sim byte by byte without the tool's link.
class PtyPort {
public:
    PtyPort() = default;
    ~PtyPort();
    PtyPort(const PtyPort &) = delete;
    PtyPort &operator=(const PtyPort &) = delete;

    bool open(const QString &path);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // Drops what is waiting, writes the request, then reads until
    // expectedLength bytes came or timeoutMs passed without completing.
    QByteArray exchange(const QByteArray &request, int expectedLength, int timeoutMs = 2000);
    bool write(const QByteArray &bytes);
    QByteArray read(int expectedLength, int timeoutMs);

private:
    int m_fd = -1;
};
