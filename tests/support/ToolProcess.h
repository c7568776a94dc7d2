#pragma once

#include "ChildProcess.h"

// The real zudured program for tests, run offscreen with HOME pointing at a
// test folder and the given settings file (written by the test without its
// [Content] section); ready once start-up has completed that file.
class ToolProcess : public ChildProcess {
public:
    ToolProcess(const QString &home, const QString &settingsPath);

    static QString program();

    bool start();

private:
    QString m_settingsPath;
};
