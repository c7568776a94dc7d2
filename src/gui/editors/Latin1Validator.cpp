/*
 * Accepts text whose character codes all stay within 0xFF and signals each refusal, so that a
 * listener can explain it.
 */
#include "editors/Latin1Validator.h"

#include <algorithm>

QValidator::State Latin1Validator::validate(QString &input, int &) const
{
    if (std::all_of(input.cbegin(), input.cend(), [](QChar c) { return c.unicode() <= 0xFF; }))
        return Acceptable;
    Q_EMIT refused();
    return Invalid;
}

QString Latin1Validator::hint()
{
    return QStringLiteral("Only characters with a single-byte code (Latin-1) can be stored in the display");
}
