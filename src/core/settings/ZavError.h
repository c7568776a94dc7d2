#pragma once

#include <QString>
#include <stdexcept>

// An error that ends a menu command or timer handler at the failing step.
// The handler boundary shows its text in the standard error box.
class ZavError : public std::runtime_error {
public:
    explicit ZavError(const QString &text)
        : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// A device exchange cut short because the tool is ending: shutdown closed
// the link under a running command. It ends the command like any error,
// but is no error to show the operator.
class CutByShutdown : public ZavError {
public:
    using ZavError::ZavError;
};
