#include "window/ElidedLabel.h"

#include <algorithm>

ElidedLabel::ElidedLabel(const QString &sample, QWidget *parent)
    : QLabel(parent)
    , m_sample(sample)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    if (text == m_fullText)
        return;
    m_fullText = text;
    setToolTip(text);
    setText(text);
    updateGeometry();
    fit();
}

QSize ElidedLabel::sizeHint() const
{
    // The label's own hint, for the whole text rather than the shown one.
    const QFontMetrics metrics = fontMetrics();
    QSize hint = QLabel::sizeHint();
    hint.rwidth() += metrics.horizontalAdvance(m_fullText) - metrics.horizontalAdvance(text());
    return hint;
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    QSize hint = sizeHint();
    hint.rwidth() -= std::max(0, metrics.horizontalAdvance(m_fullText) - metrics.horizontalAdvance(m_sample));
    return hint;
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void ElidedLabel::fit()
{
    const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, contentsRect().width());
    // setText on a label asks for a new layout; only when the text changes.
    if (shown != text())
        setText(shown);
}
