#include "window/ProgressDialog.h"

#include <QCoreApplication>

#include <utility>

ProgressDialog::ProgressDialog(QWidget *parent, const QString &title, int total)
    : m_dialog(parent)
{
    m_dialog.setObjectName(QStringLiteral("ProgressDialog"));
    m_dialog.setWindowTitle(title);
    m_dialog.setAutoClose(false);
    m_dialog.setAutoReset(false);
    m_dialog.setRange(0, total);
    m_dialog.setMinimumWidth(m_dialog.fontMetrics().horizontalAdvance(QLatin1Char('x')) * 52);
    m_dialog.setMinimumDuration(ShowAfterMs);
    m_dialog.setValue(0);     // starts the dialog's own timer
    m_started.start();
    // In place of the dialog's own cancel(), which resets and hides it.
    QObject::disconnect(&m_dialog, &QProgressDialog::canceled, &m_dialog, &QProgressDialog::cancel);
    QObject::connect(&m_dialog, &QProgressDialog::canceled, &m_dialog, [this] { stopping(); });
}

const QString ProgressDialog::StoppingText = QStringLiteral("Stopping after the step under way\u2026");

void ProgressDialog::stopping()
{
    if (std::exchange(m_canceled, true) || m_withdrawn)
        return;
    m_dialog.setLabelText(StoppingText);
    m_dialog.setCancelButtonText(QString());
    m_dialog.show();
}

void ProgressDialog::withdraw()
{
    m_withdrawn = true;
    // reset() also stops the dialog's own timer, which would show it.
    m_dialog.reset();
    m_dialog.hide();
}

void ProgressDialog::setProgress(const QString &label, int value)
{
    if (m_canceled || m_withdrawn)
        return;
    m_dialog.setLabelText(label);
    m_dialog.setValue(value);
    if (!m_dialog.isVisible() && m_started.elapsed() >= ShowAfterMs)
        m_dialog.show();
    // Paints the new step and lets Cancel be seen.
    if (m_dialog.isVisible())
        QCoreApplication::processEvents();
}
