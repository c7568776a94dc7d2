#pragma once

#include <QValidator>

// Accepts what a value box of the program row can store: an optional
// sign, then decimal digits or "$" and hexadecimal digits. A box left
// with an unfinished number ("", "-", "$") is set to 0, so a box the
// condition disables later cannot hold text that no store accepts.
class IntegerValidator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
};
