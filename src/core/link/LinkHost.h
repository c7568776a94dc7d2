#pragma once

#include <QString>
#include <QtGlobal>

// What the device link needs from whoever drives it: the main window, or a
// command line.
class LinkHost {
public:
    virtual ~LinkHost() = default;
    // One line at the end of the status memo.
    virtual void appendStatus(const QString &line) = 0;
    // The modal "Error while connecting:" box, text as given.
    virtual void showConnectError(const QString &text) = 0;
    // Busy (hourglass) cursor on the main window and all its controls.
    virtual void setBusyCursor(bool busy) = 0;
    // A wait for the device begins, the display having let its first check
    // go unanswered: an earlier request to stop is forgotten.
    virtual void waitStarting() {}
    // Before each further check of the wait: the display has not answered
    // for `silentMs`, counted from the wait's first check.
    virtual void stillWaiting(qint64 /*silentMs*/) {}
    // The wait for the device is over, answered or not.
    virtual void waitEnded() {}
    // The link waits for its turn at the comm server, which serves another
    // client (the text names TCommSetup's host and port): stopRequested() is
    // asked at every pass; serverWaitEnded() follows, the turn come or not.
    virtual void serverWaitStarting() {}
    virtual void serverWaitEnded() {}
    // The bracket of a device operation opened.
    virtual void operationBegun() {}
    // The bracket closed; failed when something in it went wrong (the wait
    // gave up, an exchange got no valid reply, the link was lost). A link
    // that cannot be opened ends a bracket that never opened, as failed.
    virtual void operationEnded(bool /*failed*/) {}
    // Asked at every pass of the wait for the device or for the comm
    // server; true ends the wait (the operator pressed Escape, a command
    // line's time ran out or it was told to stop).
    virtual bool stopRequested() { return false; }
    // Asked while a transport waits for a reply: true gives the reply up at
    // once and ends the operation as a link failure (the program was told
    // to end and nothing it waits for is worth the wait).
    virtual bool abandonRequested() { return false; }
};
