/*
 * Points the standard error descriptor at a temporary file until destruction, so text() also
 * returns what bypasses stdio.
 */
#pragma once

#include <QByteArray>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

// Catches what this process writes to standard error while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        if (!m_file.open())
            return;
        // Text buffered earlier must still reach the old target.
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    QByteArray text()
    {
        std::fflush(stderr);
        // The descriptor shares this file offset; reading to the end puts later output after the
        // earlier.
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};
