#pragma once

#include <QHash>
#include <QLabel>

// A one-line label for a text with one part of any length, such as a port
// name: the label asks for the room of the whole text, the part counted
// at most partRoom average characters, and when the label is narrower
// than its text only the part loses its middle ("/dev/serial/by-…-port0,
// 57600 baud, address 1"), the rest staying whole; the tooltip holds the
// whole text. Without a part the whole text gives way in the middle.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text, const QString &part = QString(), int partRoom = 0);
    const QString &fullText() const { return m_fullText; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fit();
    // The text as shown in the given width.
    QString shownIn(int width) const;
    int shortestWidth() const;
    int widthOf(const QString &text) const;

    QString m_fullText;
    QString m_part;
    int m_partRoom = 0;
    mutable QHash<QString, int> m_widths;   // text widths in the label's font
};
