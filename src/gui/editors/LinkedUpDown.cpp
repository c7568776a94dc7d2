/*
 * Keeps one number in step between two arrow buttons and a line edit. Clicks and the Up and Down
 * keys go through step(), which asks onChangingEx before setPosition() clamps the number and
 * writes it to the edit. Typing moves the position directly, without that question, and the text
 * is brought into line when editing finishes.
 */
#include "editors/LinkedUpDown.h"

#include "settings/IniFile.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

TLinkedUpDown::TLinkedUpDown(QWidget *parent)
    : QWidget(parent)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    m_up->setObjectName(QStringLiteral("Up"));
    m_down->setObjectName(QStringLiteral("Down"));
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton *button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
}

void TLinkedUpDown::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    setPosition(m_position);
}

void TLinkedUpDown::setPosition(int position)
{
    // The minimum must not exceed the maximum, as std::clamp requires.
    m_position = std::clamp(position, m_minimum, m_maximum);
    showPosition();
}

void TLinkedUpDown::setAssociate(QLineEdit *edit)
{
    m_associate = edit;
    edit->installEventFilter(this);
    // textEdited is not emitted for setText(), so showPosition() does not lead back here. With a
    // range of 1 to 12, typing 20 sets the position to 12, and the edit reads 20 until
    // editingFinished.
    connect(edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        int value = 0;
        if (TIniFile::parseInteger(text, value))
            m_position = std::clamp(value, m_minimum, m_maximum);
    });
    connect(edit, &QLineEdit::editingFinished, this, &TLinkedUpDown::showPosition);
    showPosition();
}

void TLinkedUpDown::step(int delta)
{
    // Not clamped yet: at 12 in a range of 1 to 12, a step up asks about 13.
    const int next = m_position + delta;
    if (onChangingEx && !onChangingEx(next))
        return;
    setPosition(next);
}

void TLinkedUpDown::showPosition()
{
    if (m_associate)
        m_associate->setText(QString::number(m_position));
}

bool TLinkedUpDown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_associate && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TLinkedUpDown::resizeEvent(QResizeEvent *)
{
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}
