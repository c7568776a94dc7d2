#pragma once

#include "link/LinkHost.h"

#include <QStringList>

// A LinkHost that keeps what the link showed: status lines, connection
// error texts and the busy cursor's state.
class RecordingLinkHost : public LinkHost {
public:
    QStringList status;
    QStringList connectErrors;
    bool busyCursor = false;
    int busyChanges = 0;

    void appendStatus(const QString &line) override { status << line; }
    void showConnectError(const QString &text) override { connectErrors << text; }
    void setBusyCursor(bool busy) override
    {
        busyCursor = busy;
        ++busyChanges;
    }
};
