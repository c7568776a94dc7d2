/*
 * Maps the display program page between raw bytes and the values an editor row works with. Texts
 * go through ReadSlot and StoreFixedText at the offsets in kTextSlots. Programs go from bytes to a
 * ProgramRecord and on to a ProgramRow, and back through RowToRecord and SetProgram. The item
 * lists give the index bytes their meaning, so list order is part of the page format.
 */
#include "image/ProgramPageLayout.h"

#include "settings/IniFile.h"

#include <algorithm>

namespace programpage {

// Each slot takes its width plus a zero byte, hence steps of 9 and then 53. The last one ends at
// 337 + 53 = 390, exactly where the program records begin, so a wider slot would run into its
// neighbour.
const std::array<TextSlot, kTextCount> kTextSlots = {{
    {"LEdit_VARTO", "VARTO", 0, kFixedWidth},
    {"LEdit_Blank", "Blank", 9, kFixedWidth},
    {"LEdit_Temp", "TEMP ", 18, kFixedWidth},
    {"LEdit_TempErr", "TEMP err", 27, kFixedWidth},
    {"LEdit_RH", "RH %", 36, kFixedWidth},
    {"LEdit_RHErr", "RH err", 45, kFixedWidth},
    {"LEdit_EMC", "EMC %", 54, kFixedWidth},
    {"LEdit_EMCErr", "EMC err", 63, kFixedWidth},
    {"LEdit_User1", "User 1", 72, kUserWidth},
    {"LEdit_User2", "User 2", 125, kUserWidth},
    {"LEdit_User3", "User 3", 178, kUserWidth},
    {"LEdit_User4", "User 4", 231, kUserWidth},
    {"LEdit_User5", "User 5", 284, kUserWidth},
    {"LEdit_User6", "User 6", 337, kUserWidth},
}};

QByteArray ReadSlot(const PageBuffer &page, const TextSlot &slot)
{
    const auto begin = page.begin() + slot.offset;
    // The range includes the terminator's place: the slot at 9 with width 8 covers bytes 9 to 17.
    // Without a zero byte the search stops there instead of running into the next slot.
    const auto end = begin + slot.width + 1;
    const auto zero = std::find(begin, end, uint8_t(0));
    return QByteArray(reinterpret_cast<const char *>(&*begin), int(zero - begin));
}

QString PadText(const QString &text, int n)
{
    // Only lengthens: "TEMP" with n = 8 gains four blanks, and a longer text comes back uncut.
    return text.size() >= n ? text : text + QString(n - text.size(), QLatin1Char(' '));
}

void StoreFixedText(PageBuffer &page, const TextSlot &slot, const QByteArray &text, int width)
{
    // With width 8, "ABC" is stored as 3 characters, 5 blanks and the zero byte; a 10-character
    // text is cut to 8 and gets no blanks. `width` must not exceed the slot's own, or the zero
    // byte lands in the next slot.
    const int count = std::min(int(text.size()), width);
    auto out = page.begin() + slot.offset;
    out = std::copy(text.begin(), text.begin() + count, out);
    out = std::fill_n(out, width - count, uint8_t(' '));
    *out = 0;
}

bool CopyDiffersFromImage(const PageBuffer &copy, const uint8_t *image)
{
    // The + 1 takes the changed marker itself into the comparison.
    return !std::equal(copy.begin(), copy.begin() + kChangedMarker + 1, image);
}

ProgramRecord GetProgram(const PageBuffer &page, int p)
{
    // Program 2, the third, starts at 390 + 20 = 410. p must be 0 to 11; it is not checked.
    const uint8_t *bytes = page.data() + kProgramBase + kRecordSize * p;
    ProgramRecord record;
    record.Enable = bytes[0];
    record.StringIndex = bytes[1];
    record.EffectIn = bytes[2];
    record.EffectOut = bytes[3];
    record.Duration = bytes[4];
    record.Condition = bytes[5];
    std::copy(bytes + 6, bytes + kRecordSize, record.Cond.begin());
    return record;
}

void SetProgram(PageBuffer &page, int p, const ProgramRecord &record)
{
    // Must mirror the byte order in GetProgram. Only this record's ten bytes change; the changed
    // marker is left to the caller.
    uint8_t *bytes = page.data() + kProgramBase + kRecordSize * p;
    bytes[0] = record.Enable;
    bytes[1] = record.StringIndex;
    bytes[2] = record.EffectIn;
    bytes[3] = record.EffectOut;
    bytes[4] = record.Duration;
    bytes[5] = record.Condition;
    std::copy(record.Cond.begin(), record.Cond.end(), bytes + 6);
}

bool RowDiffers(const ProgramRow &row, const ProgramRecord &record)
{
    // A selection of -1 equals no byte value, so a row with nothing selected in a list always
    // differs from the record.
    if ((row.enabled ? 1 : 0) != record.Enable || row.stringIndex != record.StringIndex
        || row.effectIn != record.EffectIn || row.effectOut != record.EffectOut
        || row.duration != record.Duration || row.condition != record.Condition)
        return true;
    for (int i = 0; i < kValueCount; ++i)
        if (row.values[i] != QString::number(record.Cond[i]))
            return true;
    return false;
}

std::optional<ProgramRecord> RowToRecord(const ProgramRow &row, QString *error)
{
    // The value texts are converted first, and the first bad one ends the call with no record.
    // `error` may be null.
    ProgramRecord record;
    for (int i = 0; i < kValueCount; ++i) {
        int value = 0;
        if (!TIniFile::parseInteger(row.values[i], value)) {
            if (error)
                *error = QStringLiteral("'%1' is not a valid integer value").arg(row.values[i]);
            return std::nullopt;
        }
        record.Cond[i] = uint8_t(value);
    }
    record.Enable = row.enabled ? 1 : 0;
    // A selection of -1 becomes 255, the value of kNoSelection.
    record.StringIndex = uint8_t(row.stringIndex);
    record.EffectIn = uint8_t(row.effectIn);
    record.EffectOut = uint8_t(row.effectOut);
    record.Duration = uint8_t(row.duration);
    record.Condition = uint8_t(row.condition);
    return record;
}

// Same order as the bytes in GetProgram. A label left out would still compile and leave a null
// pointer at the end.
const std::array<const char *, kRecordSize> kRecordFieldLabels = {
    "Enable", "Select string", "Incoming effect", "Outgoing effect", "Duration",
    "Condition", "Cond 1", "Cond 2", "Cond 3", "Cond 4",
};

QStringList StringItems()
{
    // The position is the stored byte, 0 for "VARTO" up to 11 for "User 6"; inserting an item
    // would change the meaning of saved pages.
    return {QStringLiteral("VARTO"), QStringLiteral("Time"), QStringLiteral("Date"), QStringLiteral("Temp"),
            QStringLiteral("RH"), QStringLiteral("EMC"), QStringLiteral("User 1"), QStringLiteral("User 2"),
            QStringLiteral("User 3"), QStringLiteral("User 4"), QStringLiteral("User 5"), QStringLiteral("User 6")};
}

QStringList EffectItems()
{
    return {QStringLiteral("ON/OFF"), QStringLiteral("Fade In"), QStringLiteral("Fade Out"),
            QStringLiteral("Scroll Up"), QStringLiteral("Scroll Left"), QStringLiteral("End")};
}

QStringList ConditionItems()
{
    return {QStringLiteral("NO"), QStringLiteral("Temp HI"), QStringLiteral("Temp LO"), QStringLiteral("Humi HI"),
            QStringLiteral("Humi LO"), QStringLiteral("Time"), QStringLiteral("Date")};
}

QStringList RecordFieldItems(int byte)
{
    // Byte numbers follow the record layout, and both effect bytes share one list.
    switch (byte) {
    case 1:
        return StringItems();
    case 2:
    case 3:
        return EffectItems();
    case 5:
        return ConditionItems();
    default:
        return {};
    }
}

ProgramRow RecordToRow(const ProgramRecord &record)
{
    // With twelve strings, byte 11 selects "User 6" and byte 12 gives -1. RowToRecord would then
    // store 255, so an unlisted byte does not survive the round trip.
    const auto item = [](uint8_t byte, const QStringList &items) { return byte < items.size() ? int(byte) : -1; };
    ProgramRow row;
    row.enabled = record.Enable != 0;
    row.stringIndex = item(record.StringIndex, StringItems());
    row.effectIn = item(record.EffectIn, EffectItems());
    row.effectOut = item(record.EffectOut, EffectItems());
    row.duration = record.Duration;
    row.condition = item(record.Condition, ConditionItems());
    for (int i = 0; i < kValueCount; ++i)
        row.values[i] = QString::number(record.Cond[i]);
    return row;
}

std::optional<std::array<ValueBoxState, kValueCount>> ConditionRule(int condition)
{
    // Boxes that a condition does not use are disabled with an empty hint. The ranges in the hints
    // are text only; RowToRecord does not enforce them.
    const ValueBoxState off{false, QString()};
    const auto on = [](const char *hint) { return ValueBoxState{true, QLatin1String(hint)}; };
    switch (condition) {
    case 0:
        return std::array<ValueBoxState, kValueCount>{off, off, off, off};
    case 1:
    case 2:
    case 3:
    case 4:
        return std::array<ValueBoxState, kValueCount>{on("Set point"), off, off, off};
    case 5:
        return std::array<ValueBoxState, kValueCount>{on("Start hour (0 - 23)"), on("Start min (0 - 59)"),
                                                      on("Duration min (0 - 255)"), off};
    case 6:
        return std::array<ValueBoxState, kValueCount>{on("Start mes (0 - 12)"), on("Start day (0 - 31)"), off, off};
    default:
        return std::nullopt;
    }
}

} // namespace programpage
