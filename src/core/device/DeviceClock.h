#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

// The device clock's fields travel as BCD bytes: tens in the high nibble,
// units in the low one. Decoding is plain arithmetic with no digit check
// (0x1A gives 20).
constexpr uint8_t BcdToByte(uint8_t bcd)
{
    return uint8_t((bcd >> 4) * 10 + (bcd & 0x0F));
}

constexpr uint8_t ByteToBcd(uint8_t value)
{
    return uint8_t(((value / 10) << 4) | (value % 10));
}

// The clock field's text: "Time: <long time>  Date: <short date>".
QString ClockText(const QDateTime &time);
