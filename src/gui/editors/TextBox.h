#pragma once

#include <QLineEdit>

// A text box for a device text slot. The slots are stored padded with
// blanks, so a box that looks empty may be full: trailing blanks are
// marked with a light dot, and the whole text is selected when the box
// gets the focus, so typing replaces it.
class TTextBox : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

    // Index of the first trailing blank: the text's length when the text
    // does not end in a blank.
    static int trailingBlanksFrom(const QString &text);

protected:
    // Undo and redo keys reach the editor's own undo when the box has
    // nothing of its own to undo or redo.
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selectOnRelease = false;
};
