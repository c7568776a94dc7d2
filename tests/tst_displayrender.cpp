/*
 * Checks how text becomes dots and dots become pictures: textFrame turns a character set page and
 * a text into a frame of light levels, plainImage and ledImage paint such a frame, and effectFrame
 * and programFrame change it over time. The pages are built in memory, so the expected pixels
 * follow from known glyph bytes. The last test covers the step before, which text a program page
 * gives for a string index. The tests share no state and can run in any order.
 */
#include "editors/DisplayRender.h"
#include "image/GlyphBits.h"

#include <QTest>

using namespace display;

namespace {
// A character set page whose glyph bytes are a known pattern: every glyph
// differs, bit 7 set here and there (it carries no dot).
PageBuffer patternPage()
{
    PageBuffer page{};
    // 37 is odd, so the values repeat only after 256 bytes and no two glyphs start on the same
    // one: glyph 0 is 11, 48, 85, 122, 159 and glyph 1 starts with 196.
    for (int i = 0; i < glyph::kGlyphCount * glyph::kGlyphBytes; ++i)
        page[size_t(i)] = uint8_t((i * 37 + 11) & 0xFF);
    return page;
}

// A dot counts as lit at any level above zero, so a half faded dot counts as well.
int litCount(const DotFrame &frame)
{
    return int(std::count_if(frame.level.begin(), frame.level.end(), [](float l) { return l > 0.0f; }));
}
} // namespace

class TestDisplayRender : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every dot of the picture, against the glyph bytes it comes from.
    void pixelsFollowGlyphBytes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("space") << QByteArray(" ");
        QTest::newRow("A") << QByteArray("A");
        QTest::newRow("AZ") << QByteArray("AZ");
        QTest::newRow("first and last code") << QByteArray(" \x7F");
        QTest::newRow("digits and signs") << QByteArray("0:9%.");
        QTest::newRow("lower case") << QByteArray("az~");
    }
    void pixelsFollowGlyphBytes()
    {
        QFETCH(QByteArray, text);
        const PageBuffer page = patternPage();
        const QImage image = plainImage(textFrame(page.data(), text), 1);
        // Each character takes five columns and a gap, with no gap after the last: "AZ" is 2 * 6 -
        // 1 = 11 wide.
        QCOMPARE(image.size(), QSize(int(text.size()) * 6 - 1, 7));
        const QRgb black = QColor(Qt::black).rgb();
        const QRgb white = QColor(Qt::white).rgb();
        for (int i = 0; i < text.size(); ++i) {
            // The set starts at code 32 with five bytes a glyph: "A" is 65, so its bytes start at
            // 5 * 33 = 165.
            const int base = 5 * (uint8_t(text[i]) - 32);
            for (int column = 0; column < 5; ++column) {
                const uint8_t byte = page[size_t(base + 4 - column)];      // byte 4 is the leftmost column
                for (int row = 0; row < 7; ++row) {
                    // Bit 6 is the top row and bit 0 the bottom one: row 0 tests 0x40, row 6 tests
                    // 0x01.
                    const bool lit = byte & (0x40 >> row);
                    QCOMPARE(image.pixel(i * 6 + column, row), lit ? black : white);
                }
            }
            // The last character has no gap, and reading one there would fall outside the image.
            if (i + 1 < text.size())
                for (int row = 0; row < 7; ++row)
                    QCOMPARE(image.pixel(i * 6 + 5, row), white);       // the dark column between
        }
    }

    // The 11 x 7 dots of "AA" become 33 x 21 pixels at dot size 3. The second "A" starts at dot
    // column 6, which is pixel 18.
    void bigDots()
    {
        PageBuffer page{};
        glyph::setDot(page, 'A' - 32, {0, 0}, true);
        const QImage image = plainImage(textFrame(page.data(), "AA"), 3);
        QCOMPARE(image.size(), QSize(33, 21));
        const QRgb black = QColor(Qt::black).rgb();
        // Opposite corners of the 3 x 3 block, once for each "A".
        for (const QPoint p : {QPoint(0, 0), QPoint(2, 2), QPoint(18, 0), QPoint(20, 2)})
            QCOMPARE(image.pixel(p), black);
        // One pixel past the block, to the right and then below, the next dot begins and is dark.
        QCOMPARE(image.pixel(3, 0), QColor(Qt::white).rgb());
        QCOMPARE(image.pixel(0, 3), QColor(Qt::white).rgb());
    }

    void charactersOutsideTheSetAreDark()
    {
        PageBuffer page;
        // Every glyph has all its dots set, so a code that wrongly fetched a glyph would light
        // some.
        page.fill(0x7F);
        const DotFrame frame = textFrame(page.data(), QByteArray("\x1F\xFF", 2));
        QCOMPARE(litCount(frame), 0);
        QVERIFY(!drawable(31));
        QVERIFY(drawable(32));
        QVERIFY(drawable(127));
        QVERIFY(!drawable(128));
    }

    void ledsLitAndDim()
    {
        PageBuffer page{};
        glyph::setDot(page, 'I' - 32, {2, 3}, true);
        const QImage image = ledImage(textFrame(page.data(), "I"), 10, ledColour());
        QCOMPARE(image.size(), QSize(50, 70));
        // Dot (2, 3) at size 10 has its centre at 2 * 10 + 5 = 25 and 3 * 10 + 5 = 35.
        QCOMPARE(image.pixelColor(25, 35), ledColour());        // centre of the lit dot
        // The centre of the unlit dot (0, 0). The image corner stands for the panel, and only red
        // is compared.
        const QColor dim = image.pixelColor(5, 5);
        QVERIFY(dim.red() < ledColour().red() / 3);
        QVERIFY(dim.red() > image.pixelColor(0, 0).red());      // a dark LED is not the panel
    }

    // First and last frame of every effect, coming in and going out.
    void effectEnds_data()
    {
        QTest::addColumn<int>("effect");
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<bool>("firstShows");
        QTest::addColumn<bool>("lastShows");
        QTest::newRow("ON/OFF in") << int(OnOff) << true << true << true;
        QTest::newRow("ON/OFF out") << int(OnOff) << false << true << false;
        // Both fades end the same way coming in and going out, while the scrolls turn round with
        // the direction.
        QTest::newRow("Fade In in") << int(FadeIn) << true << false << true;
        QTest::newRow("Fade In out") << int(FadeIn) << false << false << true;
        QTest::newRow("Fade Out in") << int(FadeOut) << true << true << false;
        QTest::newRow("Fade Out out") << int(FadeOut) << false << true << false;
        QTest::newRow("Scroll Up in") << int(ScrollUp) << true << false << true;
        QTest::newRow("Scroll Up out") << int(ScrollUp) << false << true << false;
        QTest::newRow("Scroll Left in") << int(ScrollLeft) << true << false << true;
        QTest::newRow("Scroll Left out") << int(ScrollLeft) << false << true << false;
    }
    void effectEnds()
    {
        QFETCH(int, effect);
        QFETCH(bool, incoming);
        QFETCH(bool, firstShows);
        QFETCH(bool, lastShows);
        PageBuffer page;
        page.fill(0x7F);
        const DotFrame text = textFrame(page.data(), "AB");
        // Made from a size alone, this frame serves as the dark picture, so the comparison relies
        // on its levels starting at zero.
        const DotFrame dark(text.width, text.height);
        QCOMPARE(effectFrame(text, effect, incoming, 0.0).level, (firstShows ? text : dark).level);
        QCOMPARE(effectFrame(text, effect, incoming, 1.0).level, (lastShows ? text : dark).level);
    }

    void effectsInBetween()
    {
        PageBuffer page;
        page.fill(0x7F);
        const DotFrame text = textFrame(page.data(), "AB");     // 11 x 7, all lit but the gap
        const DotFrame half = effectFrame(text, FadeIn, true, 0.5);
        QCOMPARE(half.at(0, 0), 0.5f);
        // Four of seven rows have come in from below, so the text's top row stands at row 3.
        const DotFrame up = effectFrame(text, ScrollUp, true, 4.0 / 7.0);
        QCOMPARE(up.at(0, 2), 0.0f);                            // three rows still below
        QCOMPARE(up.at(0, 3), 1.0f);
        // Six of eleven columns have gone, which is "A" and its gap. Column 5 would now need text
        // column 11, past the end, and is dark.
        const DotFrame left = effectFrame(text, ScrollLeft, false, 6.0 / 11.0);
        QCOMPARE(left.at(0, 0), 1.0f);                          // "B" now at the left edge
        QCOMPARE(left.at(5, 0), 0.0f);
    }

    void programTimeline()
    {
        PageBuffer page;
        page.fill(0x7F);
        const DotFrame text = textFrame(page.data(), "A");
        const DotFrame dark(text.width, text.height);
        QCOMPARE(showingMs(10), 10000);
        // A showing time of 0 counts as one second.
        QCOMPARE(showingMs(0), 1000);
        QCOMPARE(programFrame(text, FadeIn, FadeOut, 10, 0).level, dark.level);
        QCOMPARE(programFrame(text, FadeIn, FadeOut, 10, 5000).level, text.level);
        QCOMPARE(programFrame(text, FadeIn, FadeOut, 10, 10000).level, dark.level);
        // Time is in milliseconds: with 500 ms left of the ten seconds, the outgoing fade is half
        // done.
        QCOMPARE(programFrame(text, FadeIn, FadeOut, 10, 9500).at(0, 0), 0.5f);
    }

    void programTexts_data()
    {
        QTest::addColumn<int>("stringIndex");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("VARTO") << 0 << QByteArray("HELLO");
        QTest::newRow("Time") << 1 << QByteArray("12:34");
        QTest::newRow("Date") << 2 << QByteArray("15.12.26");
        QTest::newRow("Temp") << 3 << QByteArray("TEMP 21.5");
        QTest::newRow("RH") << 4 << QByteArray("RH % 45");
        QTest::newRow("EMC") << 5 << QByteArray("EMC 12.3");
        QTest::newRow("User 1") << 6 << QByteArray("Good morning");
        // Nothing is stored for this index, so its text is empty, as it is for -1.
        QTest::newRow("User 6") << 11 << QByteArray();
        QTest::newRow("no selection") << -1 << QByteArray();
    }
    void programTexts()
    {
        QFETCH(int, stringIndex);
        QFETCH(QByteArray, text);
        using namespace programpage;
        PageBuffer page{};
        // String indexes are not slot numbers: index 3 shows slot 2, index 4 slot 4, index 5 slot
        // 6 and index 6 slot 8. The clock, date and measured values are not stored here, so
        // programText has to supply them.
        StoreFixedText(page, kTextSlots[0], "HELLO", kFixedWidth);
        StoreFixedText(page, kTextSlots[2], "TEMP", kFixedWidth);
        StoreFixedText(page, kTextSlots[4], "RH %", kFixedWidth);
        StoreFixedText(page, kTextSlots[6], "EMC", kFixedWidth);
        StoreFixedText(page, kTextSlots[8], "Good morning", kUserWidth);
        QCOMPARE(programText(page, stringIndex), text);
    }
};

QTEST_MAIN(TestDisplayRender)
#include "tst_displayrender.moc"
