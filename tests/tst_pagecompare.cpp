/*
 * Builds 512-byte display pages, changes single bytes in a copy and checks what the comparison
 * reports. Each table row lists the changes to the display's copy and the expected result; the
 * untouched page serves as the image. Character set pages report differing glyphs by index and
 * other bytes as fields, while program pages report fields alone. The last test covers the store
 * that remembers pages by number. The checksum is not renewed after a change, so a row names just
 * the fields it touches.
 */
#include "image/ProgramPageLayout.h"
#include "image/PageCompare.h"

#include <QtTest>

namespace {
// One byte of the display's copy changed: page offset and new value.
struct Change {
    int offset;
    uint8_t value;
};
using Changes = QList<Change>;

// A character set page with every glyph's bytes set apart and its
// checksum, as the editor leaves it.
PageBuffer charsetPage()
{
    PageBuffer page{};
    // The first 480 bytes are 96 glyphs of 5 bytes. The factor 7 makes neighbouring bytes differ,
    // so a shifted index is noticed, and the mask keeps bit 7 clear.
    for (int i = 0; i < 480; ++i)
        page[size_t(i)] = uint8_t((i * 7) & 0x7F);
    // The checksum is the XOR of bytes 0 to 510, stored in byte 511.
    uint8_t sum = 0;
    for (int i = 0; i < 511; ++i)
        sum ^= page[size_t(i)];
    page[511] = sum;
    return page;
}

// A display program page with texts and programs as the editor stores them.
PageBuffer programPage()
{
    using namespace programpage;
    // Starts all zero. The checksum in byte 511 is not filled in, and the "checksum" row relies on
    // reading $00 there.
    PageBuffer page{};
    // Each slot gets its own label as text, with the label's blanks trimmed and the text filled up
    // to the slot's width: "VARTO" is stored as "VARTO   ".
    for (const TextSlot &slot : kTextSlots)
        StoreFixedText(page, slot, QByteArray(slot.label).trimmed(), slot.width);
    for (int p = 0; p < kProgramCount; ++p) {
        ProgramRecord record;
        record.Enable = 1;
        // Program 1 selects string 0, program 2 string 1 and so on, which is why program 1 reads
        // "VARTO" in the rows below.
        record.StringIndex = uint8_t(p);
        record.EffectIn = 0;
        record.EffectOut = 4;
        record.Duration = 5;
        record.Condition = 0;
        SetProgram(page, p, record);
    }
    page[kChangedMarker] = 255;
    return page;
}

// Takes the page by value, so the caller's image stays as it was and can be compared with the
// result.
PageBuffer changed(PageBuffer page, const Changes &changes)
{
    for (const Change &change : changes)
        page[size_t(change.offset)] = change.value;
    return page;
}

// "field|display|image", one per differing field.
QStringList fieldLines(const pagecompare::PageDiff &diff)
{
    QStringList lines;
    for (const pagecompare::FieldDiff &field : diff.fields)
        lines << field.field + QLatin1Char('|') + field.display + QLatin1Char('|') + field.image;
    return lines;
}

// Program records start at byte 390 and take ten bytes each; the third one starts at 410. Within a
// record, +2 and +3 are the effects, +4 the duration, +5 the condition and +9 "Cond 4".
constexpr int kProgram3 = 390 + 2 * 10;
} // namespace

// Lets QTest carry the list of changes through its data tables.
Q_DECLARE_METATYPE(Changes)

// The comparison of the display's pages with the image's, without a window.
class TestPageCompare : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void characterSetPage_data()
    {
        QTest::addColumn<Changes>("changes");       // made to the display's copy
        QTest::addColumn<QList<int>>("glyphs");     // glyph indices reported
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("equal") << Changes{} << QList<int>{} << QStringList{};
        // 'A' is glyph 33, bytes 165 to 169; its top-left dot is bit 6 of byte 4.
        QTest::newRow("one dot of A") << Changes{{169, uint8_t(((169 * 7) & 0x7F) ^ 0x40)}} << QList<int>{33}
                                      << QStringList{};
        // Byte 0 is 0 in the image. Bit 7 is clear throughout the glyph bytes of this page, yet a
        // difference in it alone still reports the glyph.
        QTest::newRow("bit 7 only") << Changes{{0, 0x80}} << QList<int>{0} << QStringList{};
        // Byte 4 closes glyph 0 and byte 479 closes glyph 95, so both ends of the glyph range are
        // covered.
        QTest::newRow("first and last glyph") << Changes{{4, 0x7F}, {479, 0}} << QList<int>{0, 95} << QStringList{};
        // Bytes from 480 on belong to no glyph and come out as fields, in hex and decimal. The
        // image's checksum is taken from the page itself and formatted here, so no fixed number
        // has to be kept up to date.
        QTest::newRow("unused byte and checksum")
            << Changes{{480, 0xFF}, {511, 0x12}} << QList<int>{}
            << QStringList{QStringLiteral("Byte 480|$FF (255)|$00 (0)"),
                           QStringLiteral("Byte 511 (checksum)|$12 (18)|$%1 (%2)")
                               .arg(QString::number(charsetPage()[511], 16).rightJustified(2, QLatin1Char('0')).toUpper())
                               .arg(charsetPage()[511])};
    }

    void characterSetPage()
    {
        QFETCH(Changes, changes);
        QFETCH(QList<int>, glyphs);
        QFETCH(QStringList, fields);
        const PageBuffer image = charsetPage();
        const PageBuffer display = changed(image, changes);

        const pagecompare::PageDiff diff = pagecompare::compareCharset(display.data(), image.data());

        QCOMPARE(diff.equal, changes.isEmpty());
        QList<int> reported;
        for (const pagecompare::GlyphDiff &glyph : diff.glyphs) {
            reported << glyph.glyphIndex;
            // Both sides' bytes, byte 0 first.
            for (int j = 0; j < glyph::kGlyphBytes; ++j) {
                // Glyph n occupies bytes 5n to 5n + 4; glyph 33 starts at 165.
                QCOMPARE(glyph.display[size_t(j)], display[size_t(5 * glyph.glyphIndex + j)]);
                QCOMPARE(glyph.image[size_t(j)], image[size_t(5 * glyph.glyphIndex + j)]);
            }
        }
        QCOMPARE(reported, glyphs);
        QCOMPARE(fieldLines(diff), fields);
    }

    void programPage_data()
    {
        QTest::addColumn<Changes>("changes");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("equal") << Changes{} << QStringList{};
        QTest::newRow("fixed text") << Changes{{0, 'W'}}
                                    << QStringList{QStringLiteral("VARTO|\"WARTO   \"|\"VARTO   \"")};
        // The label "TEMP " names the slot without its blank.
        QTest::newRow("fixed text of TEMP") << Changes{{22, 'X'}}
                                            << QStringList{QStringLiteral("TEMP|\"TEMPX   \"|\"TEMP    \"")};
        // A byte outside the character set is written as \xFF but counts as one character: 6
        // characters and 46 blanks fill the 52 of a user text.
        QTest::newRow("user text, character outside the set")
            << Changes{{125, 0xFF}}
            << QStringList{QStringLiteral("User 2|\"\\xFFser 2") + QString(46, QLatin1Char(' '))
                           + QStringLiteral("\"|\"User 2") + QString(46, QLatin1Char(' ')) + QLatin1Char('"')};
        // A slot without its zero byte reads one character longer.
        QTest::newRow("zero byte replaced") << Changes{{8, 'Z'}}
                                              << QStringList{QStringLiteral("VARTO|\"VARTO   Z\"|\"VARTO   \"")};
        QTest::newRow("duration of program 3") << Changes{{kProgram3 + 4, 7}}
                                               << QStringList{QStringLiteral("Program 3 Duration|7|5")};
        // Effects are shown by name. 9 has no name, so its number is shown with "(none)".
        QTest::newRow("effects by name")
            << Changes{{kProgram3 + 2, 1}, {kProgram3 + 3, 9}}
            << QStringList{QStringLiteral("Program 3 Incoming effect|Fade In|ON/OFF"),
                           QStringLiteral("Program 3 Outgoing effect|9 (none)|Scroll Left")};
        // Four bytes of one record give four lines, in the order of the record and not merged into
        // one. String index 11 is "User 6".
        QTest::newRow("enable, string, condition and its value")
            << Changes{{390, 0}, {391, 11}, {395, 5}, {399, 30}}
            << QStringList{QStringLiteral("Program 1 Enable|0 (off)|1 (on)"),
                           QStringLiteral("Program 1 Select string|User 6|VARTO"),
                           QStringLiteral("Program 1 Condition|Time|NO"),
                           QStringLiteral("Program 1 Cond 4|30|0")};
        // The last record starts at 390 + 11 * 10 = 500, so its "Cond 4" is byte 509, directly
        // before the changed marker.
        QTest::newRow("last program") << Changes{{509, 200}}
                                      << QStringList{QStringLiteral("Program 12 Cond 4|200|0")};
        QTest::newRow("changed marker") << Changes{{510, 0}}
                                        << QStringList{QStringLiteral("Byte 510 (changed marker)|$00 (0)|$FF (255)")};
        QTest::newRow("checksum") << Changes{{511, 0xA5}}
                                  << QStringList{QStringLiteral("Byte 511 (checksum)|$A5 (165)|$00 (0)")};
    }

    void programPage()
    {
        QFETCH(Changes, changes);
        QFETCH(QStringList, fields);
        // The leading :: picks the page builder; without it the name would mean this test method.
        const PageBuffer image = ::programPage();
        const PageBuffer display = changed(image, changes);

        const pagecompare::PageDiff diff = pagecompare::compareProgram(display.data(), image.data());

        QCOMPARE(diff.equal, changes.isEmpty());
        QVERIFY(diff.glyphs.isEmpty());
        QCOMPARE(fieldLines(diff), fields);
    }

    void displayPagesAreRememberedPerPage()
    {
        pagecompare::DisplayPages pages;
        QVERIFY(!pages.known(28));
        const PageBuffer chars = charsetPage();
        pages.remember(28, chars.data());
        // known() gives something to dereference for a remembered page and tests false for others,
        // so check it before use.
        QCOMPARE(*pages.known(28), chars);
        QVERIFY(!pages.known(29));
        // Forgetting a page makes it unknown again, as if it had not been read.
        pages.forget(28);
        QVERIFY(!pages.known(28));
    }
};

// No application object is created, since nothing tested here needs a window or an event loop.
QTEST_APPLESS_MAIN(TestPageCompare)
#include "tst_pagecompare.moc"
