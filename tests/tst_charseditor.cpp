/*
 * Drives the glyph editor dialog with synthetic mouse and key events and checks the page bytes,
 * the small grid cells and the enlarged view against each other. The dialog edits the caller's
 * PageBuffer in place, so a local page shows an edit at once. A glyph takes five bytes: byte 4 is
 * the leftmost column and byte 0 the rightmost, with bit 6 at the top row and bit 0 at the bottom.
 * The last cases open the dialog through the main window's menu, where a handler plays the user
 * and its result decides whether the page is applied.
 */
#include "ControllerFixture.h"
#include "editors/DisplayPreview.h"
#include "editors/DotImage.h"
#include "editors/FormChars.h"
#include "image/GlyphBits.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

namespace {
// Opaque QRgb values, the form in which QImage::pixel() returns a colour, so they compare
// directly.
const QRgb kBlack = QColor(Qt::black).rgb();
const QRgb kWhite = QColor(Qt::white).rgb();
// Glyph indexes start at the space: 'A' is character 65, and 65 - 32 = 33. Its bytes are therefore
// page[165] to page[169].
constexpr int kGlyphA = 33;

// A double click as the window system delivers it: a click, then a second
// press that comes as a press and a double click (or as the double click
// alone), then its release.
void doubleClick(QWidget *widget, QPoint at, bool secondPressAlone = true)
{
    // For a widget, QTest::mouseDClick sends the double click event alone, so the first click, the
    // optional second press and the last release have to be sent by hand.
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    if (secondPressAlone)
        QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

void openGlyph(TFormChars &form, int glyphIndex, bool secondPressAlone = true)
{
    // The middle of a small glyph picture, which is 5 dots by 7 dots at 10 pixels each, or 50 by
    // 70.
    doubleClick(form.CellImages.at(glyphIndex), QPoint(25, 35), secondPressAlone);
}

void pressDot(TFormChars &form, QPoint pixel, Qt::MouseButton button = Qt::LeftButton)
{
    // The pixel is in the coordinates of the enlarged view. The release ends the stroke; a press
    // left open would let later mouse moves belong to the same drag.
    QTest::mousePress(form.ImageEdit, button, {}, pixel);
    QTest::mouseRelease(form.ImageEdit, button, {}, pixel);
}

QByteArray glyphBytes(const PageBuffer &page, int glyphIndex)
{
    // The constructor copies the five bytes, so the result is a snapshot that later edits do not
    // change. Hex strings in the tests follow this order, the rightmost column first.
    return QByteArray(reinterpret_cast<const char *>(page.data() + 5 * glyphIndex), 5);
}

// The centre of a dot of the enlarged view.
QPoint dotCentre(int column, int row)
{
    // Dots of the enlarged view are 30 pixels wide and high: column 2, row 3 gives (75, 105).
    return QPoint(column * 30 + 15, row * 30 + 15);
}
} // namespace

class TestCharsEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void gridShowsEveryGlyph()
    {
        PageBuffer page{};
        // Index 5 * 33 + 4 = 169. The value 0x7F sets bits 0 to 6, one for each of the seven rows.
        page[5 * kGlyphA + 4] = 0x7F;      // leftmost column of A lit
        TFormChars form(page);
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("Chars"));
        QCOMPARE(form.size(), QSize(683, 540));
        QCOMPARE(form.CellBoxes.size(), 96);
        QCOMPARE(form.CellBoxes.at(0)->title(), QStringLiteral(" "));
        QCOMPARE(form.CellBoxes.at(kGlyphA)->title(), QStringLiteral("A"));
        QCOMPARE(form.CellBoxes.at(kGlyphA)->objectName(), QStringLiteral("GroupBox33"));
        // The cells stand 12 to a row, 55 pixels apart across and 85 down: 95 = 7 * 12 + 11, so
        // the last cell is in row 7, column 11.
        QCOMPARE(form.CellBoxes.at(95)->geometry(), QRect(55 * 11, 85 * 7, 50, 85));
        // Small cells use 10 pixels a dot, so (5, 5) is the centre of the top left dot and (15, 5)
        // that of its neighbour to the right, which must stay white.
        QCOMPARE(form.CellImages.at(kGlyphA)->image().pixel(5, 5), kBlack);
        QCOMPARE(form.CellImages.at(kGlyphA)->image().pixel(15, 5), kWhite);
        QVERIFY(!form.GBig->isVisible());
    }

    void doubleClickOpensGlyph_data()
    {
        // The caption joins the character, its decimal code and its hex code with colons. The code
        // is the glyph index plus 32, as in 33 + 32 = 65 = $41.
        QTest::addColumn<int>("glyphIndex");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("secondPressAlone");
        QTest::newRow("space") << 0 << " :32:$20" << true;
        QTest::newRow("A") << kGlyphA << "A:65:$41" << true;
        QTest::newRow("A, double click alone") << kGlyphA << "A:65:$41" << false;
    }
    void doubleClickOpensGlyph()
    {
        QFETCH(int, glyphIndex);
        QFETCH(QString, caption);
        QFETCH(bool, secondPressAlone);
        PageBuffer page{};
        // Byte 0 is the rightmost column and bit 0 the bottom row, so this lights column 4, row 6.
        // The dot beside it is checked as well, to catch a mirrored or shifted picture.
        page[5 * glyphIndex] = 0x01;       // bottom right dot
        TFormChars form(page);
        form.show();
        openGlyph(form, glyphIndex, secondPressAlone);
        QVERIFY(form.GBig->isVisible());
        QCOMPARE(form.LabDesc->text(), caption);
        QCOMPARE(form.ImageEdit->Tag, glyphIndex);
        QCOMPARE(form.ImageEdit->image().pixel(dotCentre(4, 6)), kBlack);
        QCOMPARE(form.ImageEdit->image().pixel(dotCentre(3, 6)), kWhite);
    }

    void dotPress_data()
    {
        // A dot at (column, row) is bit 6 - row of byte 4 - column. The middle dot (2, 3) is thus
        // bit 3 of byte 2, which reads 00 00 08 00 00. The edge row shows that pixel x = 0 still
        // belongs to column 0 and lights its dot.
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QByteArray>("glyph");
        QTest::newRow("top left") << dotCentre(0, 0) << QByteArray::fromHex("0000000040");
        QTest::newRow("bottom right") << dotCentre(4, 6) << QByteArray::fromHex("0100000000");
        QTest::newRow("left edge pixel") << QPoint(0, 15) << QByteArray::fromHex("0000000040");
        QTest::newRow("middle") << dotCentre(2, 3) << QByteArray::fromHex("0000080000");
    }
    void dotPress()
    {
        QFETCH(QPoint, pixel);
        QFETCH(QByteArray, glyph);
        PageBuffer page{};
        TFormChars form(page);
        form.show();
        openGlyph(form, kGlyphA);
        pressDot(form, pixel);
        QCOMPARE(glyphBytes(page, kGlyphA), glyph);
        QVERIFY(form.Modified);
        // The pressed pixel need not be a centre, so it is first turned into its dot; (0, 15)
        // becomes column 0, row 0, and the colour is then read at that dot's centre.
        const glyph::Dot dot = glyph::dotAt(pixel, 30);
        QCOMPARE(form.ImageEdit->image().pixel(dotCentre(dot.column, dot.row)), kBlack);
        PageBuffer others = page;
        // With the edited glyph's five bytes zeroed in a copy, anything left over would be a write
        // outside the glyph.
        std::fill_n(others.begin() + 5 * kGlyphA, 5, 0);
        QCOMPARE(others, PageBuffer{});
    }

    void pressInsideToggles()
    {
        PageBuffer page{};
        TFormChars form(page);
        form.show();
        openGlyph(form, kGlyphA);
        // Dot (1, 1) is bit 5 of byte 3, hence 0x20 in the fourth byte. The second press must take
        // the same bit away and repaint the dot white.
        pressDot(form, dotCentre(1, 1));
        QCOMPARE(glyphBytes(page, kGlyphA), QByteArray::fromHex("0000002000"));
        pressDot(form, dotCentre(1, 1));
        QCOMPARE(glyphBytes(page, kGlyphA), QByteArray(5, '\0'));
        QCOMPARE(form.ImageEdit->image().pixel(dotCentre(1, 1)), kWhite);
    }

    // The same through the window system's event path: the platform's own
    // sequence of presses, releases and the double click.
    void doubleClickThroughWindow()
    {
        PageBuffer page{};
        TFormChars form(page);
        form.show();
        // The native window has to be on screen before events can be sent through its handle; it
        // exists only once the form has been shown.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QWidget *cell = form.CellImages.at(kGlyphA);
        // Events sent to the window carry window coordinates and Qt finds the widget under them,
        // so the point inside the cell is mapped to the form first.
        QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, cell->mapTo(&form, QPoint(25, 35)));
        QVERIFY(form.GBig->isVisible());
        QCOMPARE(form.LabDesc->text(), QStringLiteral("A:65:$41"));
        QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, form.ImageEdit->mapTo(&form, dotCentre(2, 2)));
        // The two presses light the dot and clear it again, which leaves the bytes as they were.
        // Modified records that edits took place, not that the page differs.
        QCOMPARE(glyphBytes(page, kGlyphA), QByteArray(5, '\0'));
        QVERIFY(form.Modified);
    }

    void doubleClickOnDotTogglesTwice_data()
    {
        // Both deliveries must end in exactly two toggles. If a press and the double click after
        // it each toggled, the dot would change three times and leave 0x10 in byte 2.
        QTest::addColumn<bool>("secondPressAlone");
        QTest::newRow("press and double click") << true;
        QTest::newRow("double click alone") << false;
    }
    void doubleClickOnDotTogglesTwice()
    {
        QFETCH(bool, secondPressAlone);
        PageBuffer page{};
        TFormChars form(page);
        form.show();
        openGlyph(form, kGlyphA);
        doubleClick(form.ImageEdit, dotCentre(2, 2), secondPressAlone);
        QCOMPARE(glyphBytes(page, kGlyphA), QByteArray(5, '\0'));
        QVERIFY(form.GBig->isVisible());
        QVERIFY(form.Modified);
    }

    void pressOnOutlineClears()
    {
        PageBuffer page{};
        page[5 * kGlyphA + 4] = 0x40;      // top left lit
        TFormChars form(page);
        form.show();
        openGlyph(form, kGlyphA);
        // Pixel (1, 1) is on the outline of dot (0, 0), which is lit, so the press clears bit 6 of
        // byte 4.
        pressDot(form, QPoint(1, 1));       // outline of the lit dot
        QCOMPARE(glyphBytes(page, kGlyphA), QByteArray(5, '\0'));
        QCOMPARE(form.ImageEdit->image().pixel(dotCentre(0, 0)), kWhite);
        // Pixel (58, 31) falls in column 1, row 1, at offset (28, 1). A press in the inside of
        // this dark dot would light it; on the outline it can only clear, so the bytes stay zero.
        pressDot(form, QPoint(58, 31));     // outline of a dark dot
        QCOMPARE(glyphBytes(page, kGlyphA), QByteArray(5, '\0'));
        QVERIFY(form.Modified);
    }

    void otherButtonsChangeNothing()
    {
        PageBuffer page{};
        TFormChars form(page);
        form.show();
        openGlyph(form, kGlyphA);
        // The right and middle buttons must neither write a byte, nor set Modified, nor repaint
        // the enlarged view.
        pressDot(form, dotCentre(0, 0), Qt::RightButton);
        pressDot(form, dotCentre(0, 0), Qt::MiddleButton);
        QCOMPARE(page, PageBuffer{});
        QVERIFY(!form.Modified);
        QCOMPARE(form.ImageEdit->image().pixel(dotCentre(0, 0)), kWhite);
    }

    void bit7Survives()
    {
        PageBuffer page{};
        // Bit 7 has no dot in the view. It has to outlast edits of the same byte, so the column
        // starts with that bit alone.
        page[5 * kGlyphA + 4] = 0x80;
        TFormChars form(page);
        form.show();
        openGlyph(form, kGlyphA);
        // Seven presses add bits 6 to 0: 0x80 grows to 0xFF, and the second pass takes the same
        // seven bits away again.
        for (int row = 0; row < 7; ++row)
            pressDot(form, dotCentre(0, row));
        QCOMPARE(int(page[5 * kGlyphA + 4]), 0xFF);
        for (int row = 0; row < 7; ++row)
            pressDot(form, dotCentre(0, row));
        QCOMPARE(int(page[5 * kGlyphA + 4]), 0x80);
    }

    void gridFollowsEdits()
    {
        PageBuffer page{};
        TFormChars form(page);
        form.show();
        openGlyph(form, kGlyphA);
        pressDot(form, dotCentre(0, 0));
        // The small cell is repainted with the edit, without the enlarged view being closed first.
        QCOMPARE(form.CellImages.at(kGlyphA)->image().pixel(5, 5), kBlack);
        QCOMPARE(form.LabBytes->text(), QStringLiteral("00 00 00 00 40"));
        // A single click on another cell closes the enlarged view. openGlyph on a second glyph
        // therefore passes through this state: its first click closes the view and the double
        // click opens it again.
        QTest::mouseClick(form.CellImages.at(0), Qt::LeftButton, {}, QPoint(25, 35));
        QVERIFY(!form.GBig->isVisible());
    }

    // A drag paints the state the first dot took on every dot it passes.
    void dragPaints_data()
    {
        // The first dot pressed decides between lighting and clearing. From 0x00 the top dot
        // becomes lit, so each byte gains 0x40; from 0x41 the top dot is cleared and each byte
        // keeps only 0x01, its bottom dot.
        QTest::addColumn<uint8_t>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("lights a dark row") << uint8_t(0x00) << QByteArray::fromHex("4040404040");
        QTest::newRow("clears a lit row") << uint8_t(0x41) << QByteArray::fromHex("0101010101");
    }
    void dragPaints()
    {
        QFETCH(uint8_t, before);
        QFETCH(QByteArray, after);
        PageBuffer page{};
        std::fill_n(page.begin() + 5 * kGlyphA, 5, before);
        TFormChars form(page);
        form.show();
        openGlyph(form, kGlyphA);
        QTest::mousePress(form.ImageEdit, Qt::LeftButton, {}, dotCentre(0, 0));
        // The press has already handled column 0, so the moves start at column 1 and visit each
        // remaining dot of the top row with the button held.
        for (int column = 1; column < 5; ++column)
            QTest::mouseMove(form.ImageEdit, dotCentre(column, 0));
        QTest::mouseRelease(form.ImageEdit, Qt::LeftButton, {}, dotCentre(4, 0));
        QCOMPARE(glyphBytes(page, kGlyphA), after);
        // Pixel (45, 5) is the top dot of the rightmost column, which is held in byte 0; its bit 6
        // tells the colour to expect.
        QCOMPARE(form.CellImages.at(kGlyphA)->image().pixel(45, 5), after.at(0) & 0x40 ? kBlack : kWhite);
        // The whole drag is one step to undo.
        QCOMPARE(form.UndoStack.count(), 1);
        form.UndoStack.undo();
        QCOMPARE(glyphBytes(page, kGlyphA), QByteArray(5, char(before)));
    }

    void glyphTools_data()
    {
        // The tools change the seven dot bits only, and shifted dots fall off the edge without
        // coming back on the other side. Bit 7 of byte 0 stays put throughout: invert turns 0x80
        // into 0xFF, and shift right moves 0x7F from byte 4 to byte 3 but leaves 0x80 where it is.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QByteArray>("after");
        // Start: the leftmost column lit, bit 7 set in byte 0.
        QTest::newRow("clear") << "ToolClear" << QByteArray::fromHex("8000000000");
        QTest::newRow("invert") << "ToolInvert" << QByteArray::fromHex("ff7f7f7f00");
        QTest::newRow("shift right") << "ToolRight" << QByteArray::fromHex("8000007f00");
        QTest::newRow("shift left") << "ToolLeft" << QByteArray::fromHex("8000000000");
        // Up moves each bit one higher within the seven rows: 0x7F becomes 0x7E, with the bottom
        // row empty. Down gives 0x3F, with the top row empty.
        QTest::newRow("shift up") << "ToolUp" << QByteArray::fromHex("800000007e");
        QTest::newRow("shift down") << "ToolDown" << QByteArray::fromHex("800000003f");
    }
    void glyphTools()
    {
        QFETCH(QString, tool);
        QFETCH(QByteArray, after);
        PageBuffer page{};
        page[5 * kGlyphA] = 0x80;
        page[5 * kGlyphA + 4] = 0x7F;
        TFormChars form(page);
        form.show();
        openGlyph(form, kGlyphA);
        // The tool column holds object names, so renaming a button in the form breaks this lookup.
        QTest::mouseClick(form.findChild<QToolButton *>(tool), Qt::LeftButton);
        QCOMPARE(glyphBytes(page, kGlyphA), after);
        QVERIFY(form.Modified);
        QCOMPARE(form.LabBytes->text(), QString::fromLatin1(after.toHex(' ').toUpper()));
        // One undo brings back the whole glyph, including the bit 7 that has no dot, and repaints
        // the grid cell; redo then gives the tool's result again.
        form.UndoStack.undo();
        QCOMPARE(glyphBytes(page, kGlyphA), QByteArray::fromHex("800000007f"));
        QCOMPARE(form.CellImages.at(kGlyphA)->image().pixel(5, 5), kBlack);
        form.UndoStack.redo();
        QCOMPARE(glyphBytes(page, kGlyphA), after);
    }

    void copyAndPaste()
    {
        PageBuffer page{};
        page[5 * kGlyphA + 2] = 0x7F;
        // Glyph 34 gets bit 7 in byte 1, where the copied glyph has nothing, so a paste that
        // overwrote whole bytes would lose it.
        page[5 * 34 + 1] = 0x80;            // bit 7 of the target stays
        TFormChars form(page);
        form.show();
        openGlyph(form, kGlyphA);
        QTest::mouseClick(form.findChild<QToolButton *>(QStringLiteral("ToolCopy")), Qt::LeftButton);
        openGlyph(form, 34);
        QTest::mouseClick(form.findChild<QToolButton *>(QStringLiteral("ToolPaste")), Qt::LeftButton);
        // Byte 2 comes from the copied glyph and byte 1 keeps the target's own bit 7. The copied
        // pattern has to last while another glyph is opened, and the source must not change.
        QCOMPARE(glyphBytes(page, 34), QByteArray::fromHex("00807f0000"));
        QCOMPARE(glyphBytes(page, kGlyphA), QByteArray::fromHex("00007f0000"));
    }

    // Undo and redo by their keys, of dot presses on two glyphs.
    void undoRedoKeys()
    {
        PageBuffer page{};
        TFormChars form(page);
        form.show();
        QApplication::setActiveWindow(&form);
        // Key shortcuts are matched against the active window, so the keys below wait until the
        // form is active.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        openGlyph(form, kGlyphA);
        pressDot(form, dotCentre(0, 0));
        openGlyph(form, 34);
        pressDot(form, dotCentre(4, 6));
        form.Grid->setFocus();
        // The first undo takes back the newest stroke, on the glyph now open, so the enlarged view
        // must follow too.
        QTest::keyClick(form.Grid, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(glyphBytes(page, 34), QByteArray(5, '\0'));
        QCOMPARE(form.ImageEdit->image().pixel(dotCentre(4, 6)), kWhite);
        // The history spans glyphs: the second undo changes glyph A although glyph 34 is open, and
        // only the grid cell can show it.
        QTest::keyClick(form.Grid, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(glyphBytes(page, kGlyphA), QByteArray(5, '\0'));
        QCOMPARE(form.CellImages.at(kGlyphA)->image().pixel(5, 5), kWhite);
        // Redo replays the strokes in the order they were made, so the stroke on glyph A comes
        // back first.
        QTest::keyClick(form.Grid, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(glyphBytes(page, kGlyphA), QByteArray::fromHex("0000000040"));
        QCOMPARE(form.CellImages.at(kGlyphA)->image().pixel(5, 5), kBlack);
    }

    void replacedPageClearsUndo()
    {
        PageBuffer page{};
        TFormChars form(page);
        form.show();
        openGlyph(form, kGlyphA);
        pressDot(form, dotCentre(0, 0));
        form.close();
        form.show();
        // Closing and showing again keeps the history as long as the page holds the same bytes.
        QCOMPARE(form.UndoStack.count(), 1);    // nothing replaced the page
        form.close();
        page.fill(0x11);                        // a BIN load meanwhile
        form.show();
        // The undo steps belong to the earlier contents. Undone now, they would put old glyph
        // bytes into the replaced page.
        QCOMPARE(form.UndoStack.count(), 0);
    }

    void keyboard()
    {
        PageBuffer page{};
        TFormChars form(page);
        form.show();
        form.Grid->setFocus();
        QTest::keyClick(form.Grid, Qt::Key_Right);
        QTest::keyClick(form.Grid, Qt::Key_Down);
        // Right moves from cell 0 to 1 and Down adds a row of 12 cells, which gives 13.
        QCOMPARE(form.currentCell(), 13);
        QTest::keyClick(form.Grid, Qt::Key_Return);
        QVERIFY(form.GBig->isVisible());
        QCOMPARE(form.ImageEdit->Tag, 13);
        // With the enlarged view open, the same arrow keys move between dots instead of cells.
        // From (0, 0) they reach dot (1, 1), bit 5 of byte 3, and Space toggles it.
        QTest::keyClick(form.Grid, Qt::Key_Right);
        QTest::keyClick(form.Grid, Qt::Key_Down);
        QTest::keyClick(form.Grid, Qt::Key_Space);
        QCOMPARE(glyphBytes(page, 13), QByteArray::fromHex("0000002000"));
        QTest::keyClick(form.Grid, Qt::Key_Space);
        QCOMPARE(glyphBytes(page, 13), QByteArray(5, '\0'));
        QTest::keyClick(form.Grid, Qt::Key_Return);
        QVERIFY(!form.GBig->isVisible());
        // Once Return has closed the view, the arrows move the cell again, starting from the glyph
        // that was open.
        QTest::keyClick(form.Grid, Qt::Key_Left);
        QCOMPARE(form.currentCell(), 12);
    }

    // From the first showing the keys reach the grid: the first glyph is
    // selected, its frame in the selection colour, and keys sent to the
    // window (not to a chosen widget) move and open it.
    void keyboardFromTheFirstShowing()
    {
        PageBuffer page{};
        TFormChars form(page);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), form.Grid);
        QVERIFY(form.CellCursor->isVisible());
        // The frame stands two pixels outside the cell on each side and moves with the selection.
        QCOMPARE(form.CellCursor->geometry(), form.CellBoxes.at(0)->geometry().adjusted(-2, -2, 2, 2));
        QCOMPARE(form.CellCursor->foregroundRole(), QPalette::Highlight);
        // Sent to the window handle, the key goes to whichever widget has the focus, as a real key
        // press would.
        QTest::keyClick(form.windowHandle(), Qt::Key_Right);
        QCOMPARE(form.currentCell(), 1);
        QCOMPARE(form.CellCursor->geometry(), form.CellBoxes.at(1)->geometry().adjusted(-2, -2, 2, 2));
        QTest::keyClick(form.windowHandle(), Qt::Key_Return);
        QVERIFY(form.GBig->isVisible());
        QCOMPARE(form.ImageEdit->Tag, 1);
        // Away from the grid the frame stays, in a quieter colour.
        form.PreviewText->setFocus();
        QCOMPARE(form.CellCursor->foregroundRole(), QPalette::Mid);
        QVERIFY(form.CellCursor->isVisible());
    }

    void previewFollowsGlyphs()
    {
        PageBuffer page{};
        TFormChars form(page);
        form.show();
        form.PreviewText->setText(QStringLiteral("A"));
        // QImage shares its data until one side changes, so this keeps the dark picture for the
        // comparison below.
        const QImage dark = form.Preview->picture();
        openGlyph(form, kGlyphA);
        pressDot(form, dotCentre(0, 0));
        const QImage lit = form.Preview->picture();
        QVERIFY(lit != dark);
        // Seven rows share the height, so height / 14 is half a dot: the centre of the top left
        // dot of the first character.
        QCOMPARE(lit.pixelColor(lit.height() / 14, lit.height() / 14), display::ledColour());
    }

    void openingAnotherGlyphRedrawsTheFirst()
    {
        PageBuffer page{};
        TFormChars form(page);
        form.show();
        openGlyph(form, kGlyphA);
        pressDot(form, dotCentre(4, 6));
        openGlyph(form, 34);
        // Pixel (45, 65) is the bottom right dot of the small picture, the one lit just before
        // glyph 34 was opened.
        QCOMPARE(form.CellImages.at(kGlyphA)->image().pixel(45, 65), kBlack);
        QCOMPARE(form.LabDesc->text(), QStringLiteral("B:66:$42"));
        QCOMPARE(form.ImageEdit->image().pixel(dotCentre(4, 6)), kWhite);
    }

    void closingGivesYesOnceModified()
    {
        PageBuffer page{};
        TFormChars form(page);
        form.show();
        form.close();
        // The result tells the caller whether to apply the page: No while nothing was edited, Yes
        // from the first edit on.
        QCOMPARE(form.result(), int(QMessageBox::No));
        form.show();
        openGlyph(form, kGlyphA);
        pressDot(form, dotCentre(0, 0));
        form.close();
        QCOMPARE(form.result(), int(QMessageBox::Yes));
        // Modified lasts for the run: a showing without change still says Yes.
        form.show();
        // The enlarged view is still open after closing and showing the dialog again.
        QVERIFY(form.GBig->isVisible());
        form.close();
        QCOMPARE(form.result(), int(QMessageBox::Yes));
    }

    void replacedPageShowsInBothViews()
    {
        PageBuffer page{};
        TFormChars form(page);
        form.show();
        openGlyph(form, kGlyphA);
        form.close();
        page[5 * kGlyphA + 4] = 0x40;      // a BIN load meanwhile
        form.show();
        QCOMPARE(form.CellImages.at(kGlyphA)->image().pixel(5, 5), kBlack);
        QCOMPARE(form.ImageEdit->image().pixel(dotCentre(0, 0)), kBlack);
        // The press toggles from the new contents: the dot is lit in the replaced page, so it goes
        // dark. Working from the old, empty glyph would leave it lit.
        pressDot(form, dotCentre(0, 0));
        QCOMPARE(int(page[5 * kGlyphA + 4]), 0);
    }

    // ---- through the main window's menu ------------------------------------
    void applyAfterChange()
    {
        ControllerFixture fixture;
        QVERIFY(fixture.start());
        TFormConfigZudured &main = *fixture.form;
        // The last byte starts with a wrong check value, so a correct one afterwards can only come
        // from applying the page.
        main.Image.page(28)[511] = 0x5A;
        main.Image.page(28)[500] = 0x33;        // unused bytes travel with the copy
        // The dialog edits this copy. Its byte 500 differs from the image's 0x33, so the value
        // found later tells which of the two pages won.
        main.Image.CharsPageCopy[500] = 0x11;
        // The fixture runs this in place of the user: it shows the dialog, lights one dot and
        // hands back the result, on which the menu action decides.
        fixture.ui.dialogHandlers << [](QDialog &dialog) {
            auto &form = static_cast<TFormChars &>(dialog);
            form.show();
            openGlyph(form, kGlyphA);
            pressDot(form, dotCentre(0, 0));
            form.close();
            return form.result();
        };
        main.MChar->trigger();
        QCOMPARE(fixture.ui.dialogTitles, QStringList{QStringLiteral("Chars")});
        const uint8_t *image = main.Image.page(28);
        QCOMPARE(int(image[5 * kGlyphA + 4]), 0x40);
        QCOMPARE(int(image[500]), 0x11);
        // Byte 511 is the XOR of the bytes before it. Only 0x40 and 0x11 are set, so it must be
        // 0x51.
        QCOMPARE(int(image[511]), 0x40 ^ 0x11);
        QVERIFY(main.BufferChanged);
        QVERIFY(fixture.ui.errors.isEmpty());

        // Modified stays set: the next closing applies the page again.
        main.BufferChanged = false;
        // This second visit edits nothing, so a renewed BufferChanged can come only from the
        // Modified kept by the dialog.
        fixture.ui.dialogHandlers << [](QDialog &dialog) {
            dialog.show();
            dialog.close();
            return dialog.result();
        };
        main.MChar->trigger();
        QVERIFY(main.BufferChanged);
    }

    void noChangeAppliesNothing()
    {
        ControllerFixture fixture;
        QVERIFY(fixture.start());
        TFormConfigZudured &main = *fixture.form;
        main.Image.page(28)[511] = 0x5A;        // wrong, and left so
        // The copy differs from the image in byte 0. Were the page applied on a No, the 0x7F would
        // appear in the image and the last byte would change.
        main.Image.CharsPageCopy[0] = 0x7F;
        fixture.ui.dialogHandlers << [](QDialog &dialog) {
            dialog.show();
            dialog.close();
            return dialog.result();
        };
        main.MChar->trigger();
        QCOMPARE(int(main.Image.page(28)[0]), 0);
        QCOMPARE(int(main.Image.page(28)[511]), 0x5A);
        QVERIFY(!main.BufferChanged);
    }
};

// The widgets need a QApplication, which this main creates before the tests run.
QTEST_MAIN(TestCharsEditor)
#include "tst_charseditor.moc"
