#include "window/ProgressDialog.h"

#include <QCoreApplication>

ProgressDialog::ProgressDialog(QWidget *parent, const QString &title, int total)
    : m_dialog(parent)
{
    m_dialog.setObjectName(QStringLiteral("ProgressDialog"));
    m_dialog.setWindowTitle(title);
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setAutoClose(false);
    m_dialog.setAutoReset(false);
    m_dialog.setRange(0, total);
    m_dialog.setMinimumWidth(m_dialog.fontMetrics().horizontalAdvance(QLatin1Char('x')) * 52);
    m_dialog.setMinimumDuration(ShowAfterMs);
    m_dialog.setValue(0);     // starts the dialog's own timer
    m_started.start();
}

void ProgressDialog::setProgress(const QString &label, int value)
{
    if (m_dialog.wasCanceled())
        return;
    m_dialog.setLabelText(label);
    m_dialog.setValue(value);
    if (!m_dialog.isVisible() && m_started.elapsed() >= ShowAfterMs)
        m_dialog.show();
    // Paints the new step and lets Cancel be seen.
    if (m_dialog.isVisible())
        QCoreApplication::processEvents();
}
