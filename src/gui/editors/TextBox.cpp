#include "editors/TextBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

int TTextBox::trailingBlanksFrom(const QString &text)
{
    int from = int(text.size());
    while (from > 0 && text.at(from - 1) == QLatin1Char(' '))
        --from;
    return from;
}

bool TTextBox::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->matches(QKeySequence::Undo) && !isUndoAvailable())
            || (key->matches(QKeySequence::Redo) && !isRedoAvailable())) {
            event->ignore();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TTextBox::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // The press that brought the focus places the cursor after this event,
    // so a mouse focus selects on the release instead.
    if (event->reason() == Qt::MouseFocusReason)
        m_selectOnRelease = true;
    else if (event->reason() != Qt::PopupFocusReason)
        selectAll();
}

void TTextBox::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    // A drag that selected part of the text keeps its selection.
    if (m_selectOnRelease && !hasSelectedText())
        selectAll();
    m_selectOnRelease = false;
}

void TTextBox::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    const QString shown = text();
    const int from = trailingBlanksFrom(shown);
    if (from == shown.size())
        return;
    // The cursor's rectangle tells where the text starts after scrolling;
    // the positions of the other characters follow from their advances.
    const QFontMetrics metrics(font());
    const int cursorX = cursorRect().center().x();
    const int originX = cursorX - metrics.horizontalAdvance(shown.left(cursorPosition()));
    const int y = cursorRect().center().y();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::PlaceholderText));
    const qreal radius = std::max(1.0, metrics.height() / 10.0);
    for (int i = from; i < shown.size(); ++i) {
        const int left = originX + metrics.horizontalAdvance(shown.left(i));
        const int right = originX + metrics.horizontalAdvance(shown.left(i + 1));
        painter.drawEllipse(QPointF((left + right) / 2.0, y), radius, radius);
    }
}
