#pragma once

#include <QString>
#include <stdexcept>

// An error that ends a menu command or timer handler at the failing step:
// a file that cannot be read or written, or (as LinkAbandoned) a link
// that failed under a device operation. The handler boundary shows its
// text in the standard error box.
class ZavError : public std::runtime_error {
public:
    explicit ZavError(const QString &text)
        : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};
