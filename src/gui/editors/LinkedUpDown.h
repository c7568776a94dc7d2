#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

// Two arrow buttons that step a position within a range and show it in an
// associated edit. Before each step the owner is asked with the number the
// position is about to take, also past either end; it may refuse the step.
// The position itself never leaves the range.
class TLinkedUpDown : public QWidget {
    Q_OBJECT

public:
    explicit TLinkedUpDown(QWidget *parent = nullptr);

    void setRange(int minimum, int maximum);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int position() const { return m_position; }
    void setPosition(int position);

    // The edit shows the position; an integer typed into it moves the
    // position (kept within the range); Up and Down in it step.
    void setAssociate(QLineEdit *edit);
    QLineEdit *associate() const { return m_associate; }

    // As a click on the up (+1) or down (-1) arrow.
    void step(int delta);

    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

    // Asked before a step with the new number; false keeps the position.
    std::function<bool(int)> onChangingEx;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPosition();

    QToolButton *m_up;
    QToolButton *m_down;
    QLineEdit *m_associate = nullptr;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_position = 0;
};
