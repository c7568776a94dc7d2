#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Notes an Escape key press made while the application is active, for the
// wait for the device to end on, and a Ctrl+Q made while a command holds
// its window's input. An application-wide event filter, so the press
// counts whichever window has the focus.
class EscapeWatcher : public QObject {
public:
    // While it lives, the operator's input to one window (clicks, keys,
    // shortcuts, drops) is held back, as a modal dialog would; the window's
    // close box still reaches it, which a modal dialog would prevent.
    class InputHold {
    public:
        // No window: no hold of its own.
        explicit InputHold(QWidget *window);
        ~InputHold();
        InputHold(const InputHold &) = delete;
        InputHold &operator=(const InputHold &) = delete;

    private:
        QPointer<QWidget> m_outer;
    };

    // Installs the filter on the running application once.
    static void install();
    // Forgets any earlier press.
    static void reset();
    // True once when Escape was pressed since the last reset or take.
    static bool takePressed();
    // An Escape press with the application active, as the keyboard gives it.
    static void press();
    // True once when Ctrl+Q was pressed while a command held its window's
    // input, in that window or in the command's dialog.
    static bool takeQuitPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit EscapeWatcher(QObject *parent) : QObject(parent) {}
    static bool heldBack(const QObject *watched, const QEvent *event);
    static bool s_pressed;
    static bool s_quitPressed;
    static QPointer<QWidget> s_held;
};
