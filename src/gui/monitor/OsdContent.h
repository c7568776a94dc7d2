#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QString>

// On-screen display settings as the settings file holds them. The
// defaults are a look that reads on a light or a dark desktop: large bold
// green letters in a black ring.
struct OsdSettings {
    QString FontName = QStringLiteral("DejaVu Sans");
    int Size = 20;
    QString Style = QStringLiteral("Bold");  // "Bold|Italic|Underline|StrikeOut" form
    int Color = 65280;          // blue * 65536 + green * 256 + red
    int Position = 1;
    int Top = 100;
    int Left = 100;
    bool Outline = true;        // the ring around the letters
};

// Which lines the on-screen display refresh builds (the "Content" marks).
struct OsdContent {
    bool time = true;
    bool date = true;
    bool temp = true;
    bool rh = true;
    bool emc = true;
};

// The refresh text: for each marked entry, in the order time, date, Temp,
// RH, EMC, one line ended by a carriage return. The date uses the
// program-wide short date format; each reading is its panel's caption
// after the reading's name, a number followed by its unit ("RH 61.0%"), so
// that RH and EMC cannot be taken for each other.
QString BuildOsdText(const OsdContent &content, const QDateTime &deviceTime, const QString &temp,
                     const QString &rh, const QString &emc);

// The display alignment that goes with a placement: left for the left
// placements, right for the right ones, centred for "Center" and "Exact".
int OsdAlignmentFor(int position);

// Colours are stored as blue * 65536 + green * 256 + red.
QColor colorFromStored(int stored);
int storedFromColor(const QColor &color);

// The display font described by the settings file values, and back.
QFont osdFontFromSettings(const OsdSettings &settings);
void osdFontToSettings(const QFont &font, OsdSettings &settings);
