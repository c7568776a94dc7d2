/*
 * Judges text in two stages: a pattern refuses what cannot become an integer, then the settings
 * parser decides whether it is one yet.
 */
#include "editors/IntegerValidator.h"

#include "settings/IniFile.h"

#include <QRegularExpression>

QValidator::State IntegerValidator::validate(QString &input, int &) const
{
    // Digits are optional, so "-" passes on the way to "-5".
    static const QRegularExpression shape(QStringLiteral("^[+-]?(\\$[0-9A-Fa-f]*|[0-9]*)$"));
    if (!shape.match(input).hasMatch())
        return Invalid;
    int value = 0;
    return TIniFile::parseInteger(input, value) ? Acceptable : Intermediate;
}

void IntegerValidator::fixup(QString &input) const
{
    int value = 0;
    if (!TIniFile::parseInteger(input, value))
        input = QStringLiteral("0");
}
