#pragma once

#include <QValidator>

// Accepts only text whose every character has a single-byte (Latin-1)
// code, the only characters a device text slot can hold.
class Latin1Validator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;

    static QString hint();

Q_SIGNALS:
    // Emitted when typed or pasted text was refused for a wider character.
    void refused() const;
};
