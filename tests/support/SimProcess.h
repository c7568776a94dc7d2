#pragma once

#include "ChildProcess.h"

// A real zav-sim process for tests: started with the given arguments, its
// pseudo-terminal path read from the first line of its output.
class SimProcess : public ChildProcess {
public:
    explicit SimProcess(const QStringList &arguments = {});

    static QString program();

    // False, with error(), when the program did not start or printed no path within 10 s.
    bool start();

    QString ptyPath() const { return m_path; }

private:
    QString m_path;
};
