#include "TestUi.h"

#include "window/ProgressDialog.h"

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

private:
    TestUi &m_ui;
    ProgressDialog m_dialog;
};
} // namespace

std::unique_ptr<ProgressView> TestUi::startProgress(QWidget *parent, const QString &title, int total)
{
    progressTitles << title;
    return std::make_unique<RecordingProgress>(*this, parent, title, total);
}
