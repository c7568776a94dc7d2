#pragma once

#include "common/UiServices.h"

#include <QElapsedTimer>
#include <QProgressDialog>

// A window-modal progress dialog for a device command. It shows itself
// once the command has run for ShowAfterMs: by its own timer while the
// event loop runs (the waits for the device), or at the next step or
// block, since a block exchange keeps the event loop from running.
class ProgressDialog : public ProgressView {
public:
    static constexpr int ShowAfterMs = 300;

    ProgressDialog(QWidget *parent, const QString &title, int total);

    void setProgress(const QString &label, int value) override;
    bool canceled() const override { return m_dialog.wasCanceled(); }

private:
    QProgressDialog m_dialog;
    QElapsedTimer m_started;
};
