#pragma once

#include "common/UiServices.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QProgressDialog>

// The progress dialog of a device command. It is not modal: the command
// holds its window's input instead, so that the window's close box still
// reaches the window (a modal dialog's parent gets no close). It shows itself
// once the command has run for ShowAfterMs: by its own timer while the
// event loop runs (the waits for the device), or at the next step or
// block, since a block exchange keeps the event loop from running.
//
// Cancel, Escape and the close box do not hide it: it says at once that
// the command stops after the step under way, and stays until it has.
// Withdrawn for an error box, it hides and never shows again.
class ProgressDialog : public ProgressView {
public:
    static constexpr int ShowAfterMs = 300;
    static const QString StoppingText;

    ProgressDialog(QWidget *parent, const QString &title, int total);

    void setProgress(const QString &label, int value) override;
    bool canceled() const override { return m_canceled; }
    void stopping() override;
    void withdraw() override;

private:
    // Escape reaches a dialog as reject(), which would hide it.
    class Dialog : public QProgressDialog {
    public:
        using QProgressDialog::QProgressDialog;
        void reject() override { Q_EMIT canceled(); }
        void closeEvent(QCloseEvent *event) override
        {
            event->ignore();
            Q_EMIT canceled();
        }
    };
    Dialog m_dialog;
    QElapsedTimer m_started;
    bool m_canceled = false;
    bool m_withdrawn = false;
};
