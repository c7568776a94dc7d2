#pragma once

#include "link/FrameTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The display program page: eight fixed texts, six user texts and twelve
// display program records. Texts are single-byte characters, padded with
// blanks to the slot's width and ended by a zero byte.
namespace programpage {

struct TextSlot {
    const char *name;       // object name of its text box
    const char *label;
    int offset;
    int width;              // characters before the zero byte: 8 or 52
};

constexpr int kFixedWidth = 8;
constexpr int kUserWidth = 52;
constexpr int kTextCount = 14;
extern const std::array<TextSlot, kTextCount> kTextSlots;

constexpr int kProgramCount = 12;
constexpr int kProgramBase = 390;
constexpr int kRecordSize = 10;
constexpr int kValueCount = 4;
constexpr int kChangedMarker = 510;     // set to 255 when the editor closes with changes
constexpr uint8_t kNoSelection = 255;

// The bytes of a slot up to its first zero byte: at most width + 1 bytes
// when the slot holds no zero byte at all.
QByteArray ReadSlot(const PageBuffer &page, const TextSlot &slot);
// The text with blanks appended until it has at least n characters.
QString PadText(const QString &text, int n);
// Writes at most `width` characters, blanks up to `width`, then the zero
// byte. A longer text is cut, so the zero byte always stays in the slot.
void StoreFixedText(PageBuffer &page, const TextSlot &slot, const QByteArray &text, int width);

struct ProgramRecord {
    uint8_t Enable = 0;
    uint8_t StringIndex = 0;
    uint8_t EffectIn = 0;
    uint8_t EffectOut = 0;
    uint8_t Duration = 0;
    uint8_t Condition = 0;
    std::array<uint8_t, kValueCount> Cond{};
};

// True when the copy's texts, programs or changed marker (bytes 0 to 510)
// differ from the image page; the checksum byte is the image's own.
bool CopyDiffersFromImage(const PageBuffer &copy, const uint8_t *image);

// Program p counted from 0.
ProgramRecord GetProgram(const PageBuffer &page, int p);
void SetProgram(PageBuffer &page, int p, const ProgramRecord &record);

// The caption of each byte of a program record, as the program row shows
// it: "Enable", "Select string", ..., "Cond 4".
extern const std::array<const char *, kRecordSize> kRecordFieldLabels;

// Item lists of the program row's combo boxes, in index order.
QStringList StringItems();
QStringList EffectItems();
QStringList ConditionItems();
// The items a record byte selects from; empty for a byte that holds a number.
QStringList RecordFieldItems(int byte);

// What the program row of the editor holds, control by control.
struct ProgramRow {
    bool enabled = false;
    int stringIndex = -1;       // selected item, -1 for none
    int effectIn = -1;
    int effectOut = -1;
    int duration = 0;
    int condition = -1;
    std::array<QString, kValueCount> values;
};

// Field by field, the value texts compared as text ("07" differs from 7).
bool RowDiffers(const ProgramRow &row, const ProgramRecord &record);
// The record the row stands for; nullopt with the conversion error when a
// value box holds no integer. Numbers keep their low 8 bits.
std::optional<ProgramRecord> RowToRecord(const ProgramRow &row, QString *error);
// The row showing a record: a byte that names no item selects none.
ProgramRow RecordToRow(const ProgramRecord &record);

// The state of one value box under a condition.
struct ValueBoxState {
    bool enabled;
    QString hint;
};
// The states of the four value boxes for a selected condition; nullopt
// for no selection or an unknown condition, which leave the boxes alone.
std::optional<std::array<ValueBoxState, kValueCount>> ConditionRule(int condition);

} // namespace programpage
