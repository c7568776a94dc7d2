#pragma once

#include "ChildProcess.h"

// A real zudured-commserver process for tests, serving the given serial
// line (usually a SimProcess's pty) on a free port of 127.0.0.1 unless the
// extra arguments name a --listen address.
class CommServerProcess : public ChildProcess {
public:
    explicit CommServerProcess(const QString &serialPath, const QStringList &extraArguments = {});

    static QString program();

    // False, with error(), when it did not start listening within 10 s.
    bool start();

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }

private:
    QString m_host;
    quint16 m_port = 0;
};
