#include "window/ElidedLabel.h"

#include <QEvent>

#include <algorithm>

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setFullText(const QString &text, const QString &part, int partRoom)
{
    if (text == m_fullText && part == m_part && partRoom == m_partRoom)
        return;
    m_fullText = text;
    m_part = text.contains(part) ? part : QString();
    m_partRoom = partRoom;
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
    QSize hint = sizeHint();
    hint.rwidth() -= fontMetrics().horizontalAdvance(m_fullText) - shortestWidth();
    return hint;
}

int ElidedLabel::shortestWidth() const
{
    const QFontMetrics metrics = fontMetrics();
    const int whole = metrics.horizontalAdvance(m_fullText);
    if (m_part.isEmpty())
        return whole;
    const int part = metrics.horizontalAdvance(m_part);
    return whole - part + std::min(part, metrics.averageCharWidth() * m_partRoom);
}

QString ElidedLabel::shownIn(int width) const
{
    const QFontMetrics metrics = fontMetrics();
    if (metrics.horizontalAdvance(m_fullText) <= width)
        return m_fullText;
    if (!m_part.isEmpty()) {
        const int index = int(m_fullText.indexOf(m_part));
        const QString before = m_fullText.left(index);
        const QString after = m_fullText.mid(index + m_part.size());
        const int room = width - metrics.horizontalAdvance(before) - metrics.horizontalAdvance(after);
        const QString shortPart = metrics.elidedText(m_part, Qt::ElideMiddle, room);
        if (!shortPart.isEmpty())
            return before + shortPart + after;
    }
    return metrics.elidedText(m_fullText, Qt::ElideMiddle, width);
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fit();
}

void ElidedLabel::fit()
{
    const QString shown = shownIn(contentsRect().width());
    // setText on a label asks for a new layout; only when the text changes.
    if (shown != text())
        setText(shown);
}
