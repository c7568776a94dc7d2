#pragma once

#include <QString>

// Font style as the settings file writes it: the present words of
// Bold, Italic, Underline, StrikeOut in that order, joined by "|".
struct FontStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    bool operator==(const FontStyle &o) const
    {
        return bold == o.bold && italic == o.italic && underline == o.underline && strikeOut == o.strikeOut;
    }
};

QString FontStyleToText(const FontStyle &style);
// Every one of the four words found anywhere in the text (case-sensitive).
FontStyle TextToFontStyle(const QString &text);
