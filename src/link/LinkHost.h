#pragma once

#include <QString>

// What the device link needs from the window that owns it.
class LinkHost {
public:
    virtual ~LinkHost() = default;
    // One line at the end of the status memo.
    virtual void appendStatus(const QString &line) = 0;
    // The modal "Error while connecting:" box, text as given.
    virtual void showConnectError(const QString &text) = 0;
    // Busy (hourglass) cursor on the main window and all its controls.
    virtual void setBusyCursor(bool busy) = 0;
};
