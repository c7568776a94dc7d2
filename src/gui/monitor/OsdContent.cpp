/*
 * Builds the text of the on-screen display and converts its stored settings to and from Qt types.
 * The functions keep no state of their own. BuildOsdText puts the marked lines together, while the
 * colour and font functions come in pairs, one for reading the settings and one for writing them
 * back.
 */
#include "monitor/OsdContent.h"

#include "settings/DisplayFormats.h"
#include "common/FontStyle.h"
#include "monitor/OSD.h"

#include <QLocale>

QString BuildOsdText(const OsdContent &content, const QDateTime &deviceTime, const QString &temp,
                     const QString &rh, const QString &emc)
{
    // Character 13 is the carriage return that TOSD takes as its line separator.
    const QChar lineEnd(13);
    QString text;
    if (content.time)
        text += QLocale::c().toString(deviceTime.time(), QStringLiteral("HH:mm")) + lineEnd;
    if (content.date)
        text += formatShortDate(deviceTime.date()) + lineEnd;
    // A unit only after a number: "Temp error", not "Temp error°C".
    const auto reading = [](const char *name, const QString &caption, const QString &unit) {
        bool number = false;
        caption.toDouble(&number);
        return QLatin1String(name) + QLatin1Char(' ') + caption + (number ? unit : QString());
    };
    if (content.temp)
        text += reading("Temp", temp, QStringLiteral("\u00B0C")) + lineEnd;
    if (content.rh)
        text += reading("RH", rh, QStringLiteral("%")) + lineEnd;
    if (content.emc)
        text += reading("EMC", emc, QStringLiteral("%")) + lineEnd;
    return text;
}

int OsdAlignmentFor(int position)
{
    switch (position) {
    case TOSD::TopLeft:
    case TOSD::DownLeft: return TOSD::AlignLeft;
    case TOSD::TopRight:
    case TOSD::DownRight: return TOSD::AlignRight;
    default: return TOSD::AlignCenter;
    }
}

QColor colorFromStored(int stored)
{
    // Red sits in the lowest byte: the default 65280 is 0x00FF00, which gives red 0, green 255,
    // blue 0.
    return QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
}

int storedFromColor(const QColor &color)
{
    return color.blue() * 65536 + color.green() * 256 + color.red();
}

QFont osdFontFromSettings(const OsdSettings &settings)
{
    QFont font(settings.FontName);
    // QFont accepts only sizes above zero, so any other stored size leaves the font at its
    // default.
    if (settings.Size > 0)
        font.setPointSize(settings.Size);
    const FontStyle style = TextToFontStyle(settings.Style);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.strikeOut);
    return font;
}

void osdFontToSettings(const QFont &font, OsdSettings &settings)
{
    settings.FontName = font.family();
    // A font sized in pixels reports -1 points; the stored size is then kept.
    if (font.pointSize() > 0)
        settings.Size = font.pointSize();
    FontStyle style;
    style.bold = font.bold();
    style.italic = font.italic();
    style.underline = font.underline();
    style.strikeOut = font.strikeOut();
    settings.Style = FontStyleToText(style);
}
