/*
 * Converts a font style to text and back; reading searches for each word separately, so order and
 * separators do not matter.
 */
#include "common/FontStyle.h"

#include <QStringList>

QString FontStyleToText(const FontStyle &style)
{
    QStringList words;
    if (style.bold)
        words << QStringLiteral("Bold");
    if (style.italic)
        words << QStringLiteral("Italic");
    if (style.underline)
        words << QStringLiteral("Underline");
    if (style.strikeOut)
        words << QStringLiteral("StrikeOut");
    // Bold with underline gives "Bold|Underline"; a plain style gives an empty text, which reads
    // back as plain.
    return words.join(QLatin1Char('|'));
}

FontStyle TextToFontStyle(const QString &text)
{
    FontStyle style;
    style.bold = text.contains(QLatin1String("Bold"));
    style.italic = text.contains(QLatin1String("Italic"));
    style.underline = text.contains(QLatin1String("Underline"));
    style.strikeOut = text.contains(QLatin1String("StrikeOut"));
    return style;
}
