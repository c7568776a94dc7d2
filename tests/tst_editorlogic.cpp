/*
 * Checks the editors' data handling as plain transformations, with no window and no device. Glyph
 * tests set dots in a page and compare bytes, pixels or captions; text tests read and store
 * zero-ended slots; record tests carry ten-byte program records to the editor's row form and back.
 * The tests that need a page build their own, with a fill of 0x00 or 0xFF that makes stray writes
 * visible, so no test relies on another or on their order.
 */
#include "editors/GlyphPainting.h"
#include "image/GlyphBits.h"
#include "image/ProgramPageLayout.h"

#include <QImage>
#include <QTest>

using namespace programpage;

namespace {
// Copies count bytes, so the result stays as it was when the page changes later. There is no range
// check: from + count must not pass the end of the page.
QByteArray pageBytes(const PageBuffer &page, int from, int count)
{
    return QByteArray(reinterpret_cast<const char *>(page.data() + from), count);
}

// Looks a slot up by name, so that tests don't depend on its index. The reference points into
// kTextSlots itself. An unknown name ends the whole test program through qFatal, which is why no
// return follows it.
const TextSlot &slotNamed(const char *name)
{
    for (const TextSlot &slot : kTextSlots)
        if (qstrcmp(slot.name, name) == 0)
            return slot;
    // qFatal does not return, so a misspelt name can't go on with a wrong slot.
    qFatal("no slot %s", name);
}
} // namespace

// Qt Test runs each private slot as a test. A slot with a partner of the same name plus _data runs
// once for each row that the partner adds.
class TestEditorLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- glyphs ---------------------------------------------------------
    void glyphDotBits_data()
    {
        QTest::addColumn<int>("glyphIndex");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("mask");
        // The expected place is offset = glyph * 5 + (4 - column) and mask = 0x40 >> row. Columns
        // are stored right to left and rows run down from bit 6. For the A row, 33 * 5 + (4 - 2) =
        // 167 and 0x40 >> 3 = 0x08.
        QTest::newRow("space top left") << 0 << 0 << 0 << 4 << 0x40;
        QTest::newRow("space bottom right") << 0 << 4 << 6 << 0 << 0x01;
        QTest::newRow("A middle") << 33 << 2 << 3 << 167 << 0x08;
        QTest::newRow("last glyph top right") << 95 << 4 << 0 << 475 << 0x40;
    }
    void glyphDotBits()
    {
        QFETCH(int, glyphIndex);
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(int, offset);
        QFETCH(int, mask);
        PageBuffer page{};
        glyph::setDot(page, glyphIndex, {column, row}, true);
        // Comparing the whole page, not just one byte, also catches a dot that lands in a second
        // place.
        PageBuffer expected{};
        expected[offset] = uint8_t(mask);
        QCOMPARE(page, expected);
        QVERIFY(glyph::dotLit(page, glyphIndex, {column, row}));
        glyph::setDot(page, glyphIndex, {column, row}, false);
        // Clearing the same dot has to bring back the empty page, so setting and clearing use the
        // same byte and bit.
        QCOMPARE(page, PageBuffer{});
    }

    void glyphLayoutExamples()
    {
        PageBuffer page{};
        for (int row = 0; row < glyph::kRows; ++row)
            glyph::setDot(page, 1, {0, row}, true);
        for (int column = 0; column < glyph::kColumns; ++column)
            glyph::setDot(page, 2, {column, 0}, true);
        // Glyph 1 owns bytes 5 to 9. Its leftmost column is the last of them, and seven lit rows
        // give 0x40 + 0x20 + ... + 0x01 = 0x7F.
        QCOMPARE(pageBytes(page, 5, 5), QByteArray::fromHex("000000007f"));
        // A lit top row puts 0x40 into each of the five column bytes of glyph 2.
        QCOMPARE(pageBytes(page, 10, 5), QByteArray::fromHex("4040404040"));
    }

    void bit7IsKept()
    {
        PageBuffer page{};
        // Seven rows use bits 6 to 0, so bit 7 belongs to no dot and edits must leave it alone.
        // Here 0x80 becomes 0xC0, then 0xC1, and after the top dot is cleared 0x81.
        page[4] = 0x80;
        glyph::setDot(page, 0, {0, 0}, true);
        glyph::setDot(page, 0, {0, 6}, true);
        glyph::setDot(page, 0, {0, 0}, false);
        QCOMPARE(int(page[4]), 0x81);
        page[4] = 0xFF;
        for (int row = 0; row < glyph::kRows; ++row)
            glyph::setDot(page, 0, {0, row}, false);
        // The opposite case: with all seven dots cleared from 0xFF, just the unused bit is left.
        QCOMPARE(int(page[4]), 0x80);
    }

    void dotUnderPixel_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::newRow("corner pixel") << QPoint(0, 0) << 0 << 0;
        QTest::newRow("first outline") << QPoint(1, 1) << 0 << 0;
        // Dots are 30 pixels apart and drawing starts at pixel 1, so pixel 30 still counts as dot
        // 0 and pixel 31 is the first of dot 1. Pixel 0, which lies before the first square,
        // counts as dot 0 too.
        QTest::newRow("gap after first") << QPoint(30, 30) << 0 << 0;
        QTest::newRow("second dot") << QPoint(31, 31) << 1 << 1;
        // The far corner must stay inside the 5 by 7 grid: (149 - 1) / 30 = 4 and (209 - 1) / 30 =
        // 6.
        QTest::newRow("last pixel") << QPoint(149, 209) << 4 << 6;
    }
    void dotUnderPixel()
    {
        QFETCH(QPoint, pixel);
        QFETCH(int, column);
        QFETCH(int, row);
        const glyph::Dot dot = glyph::dotAt(pixel, glyph::kEditDotSize);
        QCOMPARE(dot.column, column);
        QCOMPARE(dot.row, row);
    }

    void dotSquares()
    {
        // A square starts at column * size + 1 and row * size + 1 and is size - 2 wide, which
        // leaves a gap of two pixels between neighbours. Dot {4, 6} at size 10 starts at 41, 61.
        QCOMPARE(glyph::dotRect({0, 0}, 10), QRect(1, 1, 8, 8));
        QCOMPARE(glyph::dotRect({4, 6}, 10), QRect(41, 61, 8, 8));
        QCOMPARE(glyph::dotRect({1, 2}, 30), QRect(31, 61, 28, 28));
    }

    void drawnGlyph()
    {
        PageBuffer page{};
        glyph::setDot(page, 0, {1, 0}, true);
        // Five columns and seven rows of 30 pixels fill exactly 150 by 210.
        QImage image(150, 210, QImage::Format_RGB32);
        image.fill(Qt::white);
        glyph::drawGlyph(image, page, 0, 30);
        const QRgb black = QColor(Qt::black).rgb();
        const QRgb white = QColor(Qt::white).rgb();
        QCOMPARE(image.pixel(1, 1), black);         // outline of a dark dot
        QCOMPARE(image.pixel(28, 28), black);
        QCOMPARE(image.pixel(15, 15), white);       // inside of a dark dot
        QCOMPARE(image.pixel(2, 2), white);
        // The lit dot {1, 0} covers x 31 to 58 and y 1 to 28, so this point lies inside it. The
        // same place in dot {0, 0} stays white, since a dark dot is an outline one pixel wide.
        QCOMPARE(image.pixel(45, 15), black);       // inside of the lit dot
        QCOMPARE(image.pixel(0, 0), white);         // gaps are not drawn
        QCOMPARE(image.pixel(29, 29), white);
        QCOMPARE(image.pixel(30, 15), white);
    }

    void descriptions_data()
    {
        QTest::addColumn<int>("glyphIndex");
        QTest::addColumn<QString>("text");
        // A caption holds the character, its code and the code in upper case hexadecimal. The code
        // is the glyph index plus 32, so index 33 gives 65 and $41.
        QTest::newRow("space") << 0 << " :32:$20";
        QTest::newRow("A") << 33 << "A:65:$41";
        QTest::newRow("z") << 90 << "z:122:$7A";
    }
    void descriptions()
    {
        QFETCH(int, glyphIndex);
        QFETCH(QString, text);
        QCOMPARE(glyph::description(glyphIndex), text);
    }

    // ---- text slots -----------------------------------------------------
    void slotLayout()
    {
        // Slots must follow each other without gaps, each taking its width plus one byte for the
        // closing zero. The running sum is therefore the offset expected for the next slot.
        int offset = 0;
        for (int i = 0; i < kTextCount; ++i) {
            QCOMPARE(kTextSlots[i].offset, offset);
            QCOMPARE(kTextSlots[i].width, i < 8 ? kFixedWidth : kUserWidth);
            offset += kTextSlots[i].width + 1;
        }
        // The program records start right behind the last slot. A changed width or slot count
        // would make texts and records overlap or drift apart.
        QCOMPARE(offset, kProgramBase);
    }

    void readSlot_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("ended") << QByteArray("AB\0CD", 5) << QByteArray("AB");
        QTest::newRow("empty") << QByteArray(9, '\0') << QByteArray();
        QTest::newRow("full") << QByteArray("ABCDEFGH\0", 9) << QByteArray("ABCDEFGH");
        // Without a zero the read stops after width + 1 bytes, here nine, and doesn't run on into
        // the next slot.
        QTest::newRow("no zero byte") << QByteArray(9, '\xFF') << QByteArray(9, '\xFF');
    }
    void readSlot()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, text);
        PageBuffer page;
        // The 0xFF fill stands around the copied bytes, so a read that went past its end would
        // bring extra characters into the result.
        page.fill(0xFF);
        std::copy(bytes.begin(), bytes.end(), page.begin() + 9);
        QCOMPARE(ReadSlot(page, slotNamed("LEdit_Blank")), text);
    }

    void readUserSlotWithoutZero()
    {
        PageBuffer page;
        page.fill(0xFF);
        // The same limit for a wide slot: 52 characters plus the byte meant for the zero.
        QCOMPARE(ReadSlot(page, slotNamed("LEdit_User6")).size(), 53);
    }

    void storeText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("stored");
        // Short text is filled with spaces, not zeros, up to eight characters, and the zero
        // follows as the ninth byte.
        QTest::newRow("short") << QByteArray("ABC") << QByteArray::fromHex("414243202020202000");
        QTest::newRow("full") << QByteArray("ABCDEFGH") << QByteArray("ABCDEFGH\0", 9);
        // A slot read without its zero byte gives nine characters.
        QTest::newRow("too long") << QByteArray("ABCDEFGHI") << QByteArray("ABCDEFGH\0", 9);
        // Empty text is stored as eight spaces, so it reads back as spaces and not as an empty
        // string.
        QTest::newRow("empty") << QByteArray() << QByteArray("        \0", 9);
    }
    void storeText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, stored);
        PageBuffer page;
        page.fill(0xFF);
        StoreFixedText(page, slotNamed("LEdit_Blank"), text, kFixedWidth);
        QCOMPARE(pageBytes(page, 9, 9), stored);
        // Bytes 8 and 18 are the neighbours of the slot's bytes 9 to 17. Both must keep the fill.
        QCOMPARE(int(page[8]), 0xFF);
        QCOMPARE(int(page[18]), 0xFF);
    }

    void storeUserText()
    {
        PageBuffer page{};
        StoreFixedText(page, slotNamed("LEdit_User1"), QByteArray(60, 'x'), kUserWidth);
        // Sixty characters are cut to 52, so the zero still fits into the slot.
        QCOMPARE(pageBytes(page, 72, 53), QByteArray(52, 'x') + QByteArray(1, '\0'));
        StoreFixedText(page, slotNamed("LEdit_User1"), "HELLO", kUserWidth);
        // A shorter text over a longer one must leave no old characters behind: 5 letters, 47
        // spaces and the zero make 53 bytes.
        QCOMPARE(pageBytes(page, 72, 53), "HELLO" + QByteArray(47, ' ') + QByteArray(1, '\0'));
        // Byte 125 = 72 + 53 is the first byte of the next slot.
        QCOMPARE(int(page[125]), 0);
    }

    void padText()
    {
        QCOMPARE(PadText(QStringLiteral("ABC"), 8), QStringLiteral("ABC     "));
        // Unlike StoreFixedText, PadText doesn't cut: text longer than the width comes back whole.
        QCOMPARE(PadText(QStringLiteral("ABCDEFGHIJ"), 8), QStringLiteral("ABCDEFGHIJ"));
        QCOMPARE(PadText(QString(), 2), QStringLiteral("  "));
    }

    // ---- program records --------------------------------------------------
    void recordBytes()
    {
        PageBuffer page{};
        ProgramRecord record;
        record.Enable = 1;
        record.StringIndex = 2;
        record.EffectIn = 3;
        record.EffectOut = 4;
        record.Duration = 5;
        record.Condition = 6;
        record.Cond = {7, 8, 9, 10};
        SetProgram(page, 11, record);
        // The fields have distinct values, so a swapped order would show. Record 11 lies at 390 +
        // 11 * 10 = 500.
        QCOMPARE(pageBytes(page, 500, 10), QByteArray::fromHex("0102030405060708090a"));
        QCOMPARE(int(page[499]), 0);
        // Writing a record leaves the marker byte alone; SetProgram does not flag the page as
        // changed.
        QCOMPARE(int(page[kChangedMarker]), 0);
        QCOMPARE(GetProgram(page, 11).Cond[3], uint8_t(10));
        QCOMPARE(GetProgram(page, 0).Enable, uint8_t(0));
    }

    void rowOfRecord()
    {
        ProgramRecord record;
        record.Enable = 7;
        record.StringIndex = 11;
        record.EffectIn = 6;            // one past the effects
        record.EffectOut = 255;
        record.Duration = 200;
        record.Condition = 9;
        record.Cond = {0, 7, 255, 44};
        const ProgramRow row = RecordToRow(record);
        QVERIFY(row.enabled);
        QCOMPARE(row.stringIndex, 11);
        // An index with no entry in its list becomes -1, which means nothing selected, while
        // StringIndex 11 and the plain number 200 pass through.
        QCOMPARE(row.effectIn, -1);
        QCOMPARE(row.effectOut, -1);
        QCOMPARE(row.duration, 200);
        QCOMPARE(row.condition, -1);
        // Value boxes hold text, so the bytes arrive as decimal strings without padding.
        QCOMPARE(row.values, (std::array<QString, 4>{"0", "7", "255", "44"}));
    }

    void rowDiffers_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("differs");
        // field: 0 enable, 1 string, 2 condition, 3 first value box
        QTest::newRow("same") << -1 << QString() << false;
        QTest::newRow("unchecked") << 0 << "0" << true;
        QTest::newRow("no string selected") << 1 << "-1" << true;
        QTest::newRow("other condition") << 2 << "1" << true;
        // Values are compared as text: "07" stands for the same number as the record's 7 but still
        // counts as a difference.
        QTest::newRow("value as text 07") << 3 << "07" << true;
        QTest::newRow("value blank") << 3 << " 7" << true;
        QTest::newRow("value same text") << 3 << "7" << false;
    }
    void rowDiffers()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(bool, differs);
        ProgramRecord record;
        record.Enable = 1;
        record.StringIndex = 3;
        record.Condition = 5;
        record.Cond = {7, 0, 0, 0};
        // The row starts out equal to the record, so the single field changed below decides the
        // result.
        ProgramRow row = RecordToRow(record);
        switch (field) {
        case 0: row.enabled = value.toInt() != 0; break;
        case 1: row.stringIndex = value.toInt(); break;
        case 2: row.condition = value.toInt(); break;
        case 3: row.values[0] = value; break;
        default: break;
        }
        QCOMPARE(RowDiffers(row, record), differs);
    }

    void oddRecordBytesDiffer()
    {
        ProgramRecord record;
        record.Enable = 2;              // shows checked, stores 1
        // The row can hold just true, which stands for 1, so an Enable of 2 differs although
        // nobody edited it.
        QVERIFY(RowDiffers(RecordToRow(record), record));
        ProgramRecord unselected;
        unselected.EffectIn = 255;      // shows no selection (-1)
        // The comparison is between -1 and 255 themselves, although RowToRecord would store that
        // -1 as 255 again.
        QVERIFY(RowDiffers(RecordToRow(unselected), unselected));
    }

    void rowToRecord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("stored");
        QTest::newRow("plain") << "12" << 12;
        // Larger and negative numbers wrap to one byte: 300 - 256 = 44, and -1 becomes 255.
        QTest::newRow("low 8 bits") << "300" << 44;
        QTest::newRow("minus one") << "-1" << 255;
        QTest::newRow("leading zero") << "07" << 7;
        QTest::newRow("hexadecimal") << "$1F" << 31;
        // A stored value of -1 marks a text that must be refused.
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("decimal point") << "1.5" << -1;
    }
    void rowToRecord()
    {
        QFETCH(QString, text);
        QFETCH(int, stored);
        // The row keeps its defaults except for the value boxes; the unselected lists and the
        // unchecked box are checked further down.
        ProgramRow row;
        row.values = {QStringLiteral("1"), QStringLiteral("2"), text, QStringLiteral("4")};
        QString error;
        const auto record = RowToRecord(row, &error);
        // A refused text yields no record at all, and the message quotes the text as typed.
        if (stored < 0) {
            QVERIFY(!record);
            QCOMPARE(error, QStringLiteral("'%1' is not a valid integer value").arg(text));
            return;
        }
        QVERIFY(record);
        QCOMPARE(int(record->Cond[2]), stored);
        // The box after the tested one must be converted as well.
        QCOMPARE(int(record->Cond[3]), 4);
        // No selection in a combo box is stored as 255.
        QCOMPARE(int(record->StringIndex), 255);
        QCOMPARE(int(record->Condition), 255);
        QCOMPARE(int(record->Enable), 0);
    }

    void conditionRule_data()
    {
        QTest::addColumn<int>("condition");
        QTest::addColumn<QStringList>("hints");      // "" for a disabled box
        QTest::newRow("NO") << 0 << QStringList{"", "", "", ""};
        QTest::newRow("Temp HI") << 1 << QStringList{"Set point", "", "", ""};
        QTest::newRow("Humi LO") << 4 << QStringList{"Set point", "", "", ""};
        QTest::newRow("Time") << 5
                              << QStringList{"Start hour (0 - 23)", "Start min (0 - 59)", "Duration min (0 - 255)", ""};
        QTest::newRow("Date") << 6 << QStringList{"Start mes (0 - 12)", "Start day (0 - 31)", "", ""};
    }
    void conditionRule()
    {
        QFETCH(int, condition);
        QFETCH(QStringList, hints);
        // The result holds one state for each value box, and a box is enabled exactly when it has
        // a hint.
        const auto states = ConditionRule(condition);
        QVERIFY(states);
        for (int i = 0; i < kValueCount; ++i) {
            QCOMPARE((*states)[i].hint, hints.at(i));
            QCOMPARE((*states)[i].enabled, !hints.at(i).isEmpty());
        }
    }

    void unknownConditionLeavesBoxes()
    {
        // Numbers outside 0 to 6 give no rule, which differs from condition 0, whose rule disables
        // all four boxes.
        QVERIFY(!ConditionRule(-1));
        QVERIFY(!ConditionRule(7));
        QVERIFY(!ConditionRule(255));
    }
};

// No widgets are created and drawing goes into a QImage, so a core application without a display
// is enough.
QTEST_GUILESS_MAIN(TestEditorLogic)
#include "tst_editorlogic.moc"
