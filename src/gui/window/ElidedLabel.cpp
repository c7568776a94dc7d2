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
    m_widths.clear();
    setToolTip(text);
    setText(text);
    updateGeometry();
    fit();
}

int ElidedLabel::widthOf(const QString &text) const
{
    // Layout passes ask for the hints many times over and a measure lays
    // the text out anew: each text is measured once for its font. The
    // texts come from one whole text and the widths the label had; a long
    // resize may bring many, so the store starts over now and then.
    constexpr int kMostWidths = 64;
    const auto known = m_widths.constFind(text);
    if (known != m_widths.constEnd())
        return *known;
    if (m_widths.size() >= kMostWidths)
        m_widths.clear();
    const int width = fontMetrics().horizontalAdvance(text);
    m_widths.insert(text, width);
    return width;
}

QSize ElidedLabel::sizeHint() const
{
    // The label's own hint, for the whole text rather than the shown one.
    QSize hint = QLabel::sizeHint();
    hint.rwidth() += widthOf(m_fullText) - widthOf(text());
    return hint;
}

QSize ElidedLabel::minimumSizeHint() const
{
    QSize hint = sizeHint();
    hint.rwidth() -= widthOf(m_fullText) - shortestWidth();
    return hint;
}

int ElidedLabel::shortestWidth() const
{
    const int whole = widthOf(m_fullText);
    if (m_part.isEmpty())
        return whole;
    const int part = widthOf(m_part);
    return whole - part + std::min(part, fontMetrics().averageCharWidth() * m_partRoom);
}

QString ElidedLabel::shownIn(int width) const
{
    const QFontMetrics metrics = fontMetrics();
    if (widthOf(m_fullText) <= width)
        return m_fullText;
    if (!m_part.isEmpty()) {
        const int index = int(m_fullText.indexOf(m_part));
        const QString before = m_fullText.left(index);
        const QString after = m_fullText.mid(index + m_part.size());
        const int room = width - widthOf(before) - widthOf(after);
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
    if (event->type() == QEvent::FontChange) {
        m_widths.clear();
        fit();
    }
}

void ElidedLabel::fit()
{
    const QString shown = shownIn(contentsRect().width());
    // setText on a label asks for a new layout; only when the text changes.
    if (shown != text())
        setText(shown);
}
