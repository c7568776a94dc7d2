/*
 * Builds the texts with a decimal point first, then puts the configured separator in its place.
 */
#include "device/ParamFormat.h"

#include "settings/DisplayFormats.h"

namespace {
QString withSeparator(QString number)
{
    return number.replace(QLatin1Char('.'), displayFormats().decimalSeparator);
}
} // namespace

QString VersionText(uint8_t version, uint8_t revision)
{
    return withSeparator(QString::asprintf("%2.2f", (int(version) + int(revision)) / 100.0));
}

QString ParamValueText(uint8_t index, int value)
{
    switch (index) {
    case 5:
        return QString::number(value);
    case 7:
        // Fifteen significant digits hide the binary rounding of the product: 3 * 0.1 shows as
        // 0.3.
        return withSeparator(QString::number(value * 0.1, 'g', 15)) + QStringLiteral(" sec");
    default:
        return QString::number(value * 2) + QStringLiteral(" ms");
    }
}
