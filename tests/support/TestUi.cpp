/*
 * Shows a real ProgressDialog while noting its titles and labels in TestUi, and keeps the event
 * loop running behind an error box to note which progress dialogs are visible meanwhile.
 */
#include "TestUi.h"

#include "window/ProgressDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QThread>

namespace {
class RecordingProgress : public ProgressView {
public:
    RecordingProgress(TestUi &ui, QWidget *parent, const QString &title, int total)
        : m_ui(ui)
        , m_dialog(parent, title, total)
    {
    }
    void setProgress(const QString &label, int value) override
    {
        m_ui.progressLabels << label;
        m_dialog.setProgress(label, value);
    }
    bool canceled() const override { return m_dialog.canceled(); }
    void stopping() override { m_dialog.stopping(); }
    void withdraw() override { m_dialog.withdraw(); }

private:
    // Held by reference, so the TestUi must outlive the view.
    TestUi &m_ui;
    ProgressDialog m_dialog;
};
} // namespace

std::unique_ptr<ProgressView> TestUi::startProgress(QWidget *parent, const QString &title, int total)
{
    progressTitles << title;
    return std::make_unique<RecordingProgress>(*this, parent, title, total);
}

void TestUi::linger()
{
    QElapsedTimer held;
    held.start();
    // With boxLingerMs at 0 the body does not run and the box returns at once.
    while (held.elapsed() < boxLingerMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QProgressDialog *>(widget); dialog && dialog->isVisible())
                progressOverBoxes << dialog->labelText();
        QThread::msleep(10);
    }
}
