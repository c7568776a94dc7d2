#pragma once

#include "link/LinkHost.h"

#include <QStringList>

#include <functional>

// A LinkHost that keeps what the link showed: status lines, connection
// error texts, the busy cursor's state and the waits for the comm server;
// `stop`, when set, answers the link's stop question.
class RecordingLinkHost : public LinkHost {
public:
    QStringList status;
    QStringList connectErrors;
    bool busyCursor = false;
    int busyChanges = 0;
    int serverWaitStarts = 0;
    int serverWaitEnds = 0;
    std::function<bool()> stop;

    void appendStatus(const QString &line) override { status << line; }
    void showConnectError(const QString &text) override { connectErrors << text; }
    void setBusyCursor(bool busy) override
    {
        busyCursor = busy;
        ++busyChanges;
    }
    void serverWaitStarting() override { ++serverWaitStarts; }
    void serverWaitEnded() override { ++serverWaitEnds; }
    bool stopRequested() override { return stop && stop(); }
};
