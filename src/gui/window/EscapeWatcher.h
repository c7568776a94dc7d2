#pragma once

#include <QObject>

// Notes an Escape key press made while the application is active, for the
// wait for the device to end on, and a Ctrl+Q that a modal dialog kept
// from the main window. An application-wide event filter, so the
// press counts whichever window has the focus.
class EscapeWatcher : public QObject {
public:
    // Installs the filter on the running application once.
    static void install();
    // Forgets any earlier press.
    static void reset();
    // True once when Escape was pressed since the last reset or take.
    static bool takePressed();
    // An Escape press with the application active, as the keyboard gives it.
    static void press();
    // True once when Ctrl+Q was pressed while a modal dialog (a command's
    // progress) kept it from the main window's Exit.
    static bool takeQuitPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit EscapeWatcher(QObject *parent) : QObject(parent) {}
    static bool s_pressed;
    static bool s_quitPressed;
};
