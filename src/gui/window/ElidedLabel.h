#pragma once

#include <QLabel>

// A one-line label for texts of any length: it asks for the room of its
// text up to that of a sample, and a text that does not fit loses its
// middle ("/dev/serial/by-id/usb-…-port0"), the tooltip holding it whole.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString &sample, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_fullText; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    QString m_sample;
    QString m_fullText;
};
