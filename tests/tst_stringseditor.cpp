/*
 * Drives the text and program editor with mouse and key events and compares the bytes it leaves in
 * its page copy. Most tests build an Editor, prepare bytes in its page, call show() and then act
 * on the form's widgets. An edit moves from widget to copy when a text is committed or a changed
 * program is stepped away from; closing stores what is still pending, sets the changed marker and
 * reports Yes. The last tests open the editor from the main window's menu instead, where the copy
 * goes on to image page 29.
 */
#include "ControllerFixture.h"
#include "TestPages.h"
#include "TestUi.h"
#include "editors/DisplayPreview.h"
#include "editors/FormStrings.h"
#include "editors/Latin1Validator.h"
#include "editors/LinkedUpDown.h"
#include "editors/TextBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <memory>

using namespace programpage;

namespace {
// Returns a deep copy, so the result does not follow later edits of the page. Nothing checks the
// range: from + count must stay within the page.
QByteArray pageBytes(const PageBuffer &page, int from, int count)
{
    return QByteArray(reinterpret_cast<const char *>(page.data() + from), count);
}

// Programs count from 1 as in the editor, while records count from 0: program 3 starts at
// kProgramBase + 2 * kRecordSize.
QByteArray recordBytes(const PageBuffer &page, int program)
{
    return pageBytes(page, kProgramBase + kRecordSize * (program - 1), kRecordSize);
}

// The text box the operator finds by its label.
QLineEdit *box(QDialog &form, const QString &label)
{
    // The label text must match exactly, trailing blanks included: one of the labels is "TEMP "
    // with a blank at its end. The label's buddy leads to the edit, so these tests also depend on
    // the buddies being set.
    for (QLabel *l : form.findChildren<QLabel *>())
        if (l->text() == label)
            return qobject_cast<QLineEdit *>(l->buddy());
    // No label with this text gives null, as does a label whose buddy is not a QLineEdit.
    // freshEditor checks two of the labels this way; the other tests use the pointer at once.
    return nullptr;
}

// Waits until the window is really active, because focus changes and key presses depend on it, and
// the commit on leaving a box is a focus change. Also used to show a closed form again, which
// makes it read its page afresh.
void showActive(QDialog &form)
{
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

// Clicks the real arrow button instead of setting a position, so the store of the program being
// left runs as it does for the operator. The click moves no focus, so a text box being edited is
// not left by it.
void stepUp(TFormStrings &form)
{
    QTest::mouseClick(form.UDSelectProgram->upButton(), Qt::LeftButton);
}

// Selects the old text so that the first key replaces it. Real key events pass through the
// validator and the length limit, which setText() would bypass. An empty text sends no keys and
// therefore leaves the old content in place.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// An editor on its own page copy, shown and active; the image page it is
// applied to is the copy as it was at the first showing.
struct Editor {
    // Fill 0 gives empty texts and zeroed programs; 0xFF gives the state of a cleared buffer.
    // Tests change single bytes of the page between construction and show().
    explicit Editor(uint8_t fill = 0)
    {
        page.fill(fill);
    }
    void show()
    {
        // The image is taken here and not in the constructor, so bytes a test prepared beforehand
        // belong to both sides and the editor starts without a change.
        image = page;
        form = std::make_unique<TFormStrings>(page, ui);
        // The callback reads the image member when it is called, so a test can replace the image
        // later and the next showing compares with the new one. It captures this, so an Editor
        // must not be copied or moved after show().
        form->imagePage = [this] { return static_cast<const uint8_t *>(image.data()); };
        showActive(*form);
    }
    // The form works on this very buffer, not on a copy of it: tests write here between showings
    // and see the new values. Declared before the form, the page, image and ui are destroyed after
    // it.
    PageBuffer page;
    PageBuffer image;
    TestUi ui;
    std::unique_ptr<TFormStrings> form;
};
} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the test of the same name. No test relies on another, since each builds its own Editor or
// ControllerFixture.
class TestStringsEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freshEditor()
    {
        Editor e;
        e.show();
        TFormStrings &form = *e.form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Stings"));
        for (QLineEdit *edit : form.TextBoxes)
            QCOMPARE(edit->text(), QString());
        QCOMPARE(form.LEditSelectProgram->text(), QStringLiteral("1"));
        QVERIFY(!form.CheckBoxEnable->isChecked());
        QCOMPARE(form.SelectProgram->currentText(), QStringLiteral("VARTO"));
        QCOMPARE(form.ComboBoxIn->currentText(), QStringLiteral("ON/OFF"));
        QCOMPARE(form.ComboBoxOut->currentText(), QStringLiteral("ON/OFF"));
        QCOMPARE(form.LEditTrajanje->text(), QStringLiteral("0"));
        QCOMPARE(form.ComboBoxUslov->currentText(), QStringLiteral("NO"));
        // Condition 0, shown as "NO", takes no values, so the four value boxes are disabled while
        // still showing their bytes.
        for (QLineEdit *value : form.LEditC) {
            QCOMPARE(value->text(), QStringLiteral("0"));
            QVERIFY(!value->isEnabled());
        }
        QVERIFY(!form.Modified);
        QVERIFY(box(form, QStringLiteral("TEMP ")));
        QVERIFY(box(form, QStringLiteral("User 6")));
    }

    void enterCommitsFixedText()
    {
        Editor e;
        e.show();
        QLineEdit *varto = box(*e.form, QStringLiteral("VARTO"));
        varto->setFocus();
        QTest::keyClicks(varto, QStringLiteral("ABC"));
        QTest::keyClick(varto, Qt::Key_Return);
        QCOMPARE(varto->text(), QStringLiteral("ABC     "));
        // A fixed text takes nine bytes: 41 42 43 for "ABC", five blanks 20 up to the width of 8,
        // and the closing zero.
        QCOMPARE(pageBytes(e.page, 0, 9), QByteArray::fromHex("414243202020202000"));
        QVERIFY(e.form->Modified);
        QVERIFY(e.form->isVisible());       // Enter does not end the editor
    }

    void leavingCommitsUserText()
    {
        Editor e;
        e.show();
        QLineEdit *user1 = box(*e.form, QStringLiteral("User 1"));
        QTest::mouseClick(user1, Qt::LeftButton);
        QVERIFY(user1->hasFocus());
        QTest::keyClicks(user1, QStringLiteral("HELLO"));
        // Typing alone changes neither the page nor Modified; the commit comes when the focus
        // moves on to "User 2".
        QVERIFY(!e.form->Modified);
        QTest::mouseClick(box(*e.form, QStringLiteral("User 2")), Qt::LeftButton);
        QCOMPARE(user1->text(), QStringLiteral("HELLO   "));
        // The user texts start at 72, after eight fixed slots of 9 bytes. A slot is 53 bytes: 5
        // letters, 47 blanks and the zero, so byte 125 is the first of "User 2". It must stay 0,
        // because entering that box without typing stores nothing.
        QCOMPARE(pageBytes(e.page, 72, 53), "HELLO" + QByteArray(47, ' ') + QByteArray(1, '\0'));
        QCOMPARE(int(e.page[125]), 0);
        QVERIFY(e.form->Modified);
    }

    void unchangedTextIsNotStored()
    {
        Editor e;
        StoreFixedText(e.page, kTextSlots[2], "TEMP", kFixedWidth);
        // Byte 9 is the first of the second slot, labelled "Blank", which therefore shows "x".
        // Typing "X" over it must count as a different text.
        e.page[9] = 'x';
        e.show();
        QLineEdit *temp = box(*e.form, QStringLiteral("TEMP "));
        QCOMPARE(temp->text(), QStringLiteral("TEMP    "));
        QTest::keyClick(temp, Qt::Key_Return);
        QVERIFY(!e.form->Modified);
        // Letter case counts.
        QLineEdit *blank = box(*e.form, QStringLiteral("Blank"));
        typeInto(blank, QStringLiteral("X"));
        QTest::keyClick(blank, Qt::Key_Enter);
        // The length is given because the literal holds a zero byte, at which the one-argument
        // constructor would stop.
        QCOMPARE(pageBytes(e.page, 9, 9), QByteArray("X       \0", 9));
        QVERIFY(e.form->Modified);
    }

    // With 0xFF throughout, no text slot holds a closing zero and no combo box has an entry for
    // index 255. The editor must show such a page without changing it, and texts then run over
    // their whole slot, zero position included: 9 or 53 characters.
    void clearedPage()
    {
        Editor e(0xFF);
        e.show();
        TFormStrings &form = *e.form;
        for (int i = 0; i < kTextCount; ++i)
            QCOMPARE(form.TextBoxes[i]->text(), QString(i < 8 ? 9 : 53, QChar(0xFF)));
        QVERIFY(form.CheckBoxEnable->isChecked());
        for (QComboBox *combo : {form.SelectProgram, form.ComboBoxIn, form.ComboBoxOut, form.ComboBoxUslov})
            QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(form.SelectProgram->currentText(), QString());
        QCOMPARE(form.LEditTrajanje->text(), QStringLiteral("255"));
        for (QLineEdit *value : form.LEditC)
            QCOMPARE(value->text(), QStringLiteral("255"));
        QVERIFY(!form.Modified);

        // The Enable byte 255 shows checked and is stored back as 1.
        stepUp(form);
        QCOMPARE(form.LEditSelectProgram->text(), QStringLiteral("2"));
        // A combo box without a selection has index -1, whose low byte is again 0xFF, so unknown
        // choices survive the store. Enable is the one byte that changes, which is enough for
        // stepping to store the row although the operator touched nothing. Close is stricter, see
        // closeKeepsUntouchedRow.
        QCOMPARE(recordBytes(e.page, 1), QByteArray::fromHex("01ffffffffffffffffff"));
        QVERIFY(form.Modified);
    }

    void slotWithoutZeroIsCut()
    {
        Editor e(0xFF);
        e.show();
        QLineEdit *varto = box(*e.form, QStringLiteral("VARTO"));
        typeInto(varto, QStringLiteral("123456789"));
        // The box accepts nine characters here because it was filled with nine from a slot without
        // a zero. The commit cuts the text to eight, writes the zero in the ninth byte and brings
        // maxLength back to 8.
        QCOMPARE(varto->text(), QStringLiteral("123456789"));
        QTest::keyClick(varto, Qt::Key_Return);
        QCOMPARE(pageBytes(e.page, 0, 9), QByteArray("12345678\0", 9));
        QCOMPARE(int(e.page[9]), 0xFF);      // the next slot is untouched
        QCOMPARE(varto->text(), QStringLiteral("12345678"));
        QCOMPARE(varto->maxLength(), 8);
    }

    void latin1Only()
    {
        Editor e;
        e.show();
        QLineEdit *user3 = box(*e.form, QStringLiteral("User 3"));
        QTest::keyClicks(user3, QStringLiteral("A"));
        // The character is sent as the text of a key event, since it belongs to no key code.
        // U+0416 lies outside Latin-1 and is refused with the hint shown; U+00E9 fits in one byte
        // and is taken.
        QTest::sendKeyEvent(QTest::Click, user3, Qt::Key_unknown, QString(QChar(0x0416)), Qt::NoModifier);
        QCOMPARE(user3->text(), QStringLiteral("A"));
        QCOMPARE(QToolTip::text(), Latin1Validator::hint());
        QTest::sendKeyEvent(QTest::Click, user3, Qt::Key_unknown, QString(QChar(0xE9)), Qt::NoModifier);
        QCOMPARE(user3->text(), QStringLiteral("A\u00e9"));
        QTest::keyClick(user3, Qt::Key_Return);
        // "User 3" starts at 72 + 2 * 53 = 178. The character is stored as the single byte E9, and
        // padding follows at once.
        QCOMPARE(pageBytes(e.page, 178, 3), QByteArray("A\xE9 "));
    }

    void valueBoxesStoreLowByte_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("modified");
        // A number is cut to its low byte, not refused: 300 - 256 = 44, and -1 becomes 255. The
        // row "07" shows that a box is compared by its text, since Modified is set although the
        // stored byte stays 7.
        QTest::newRow("300") << "300" << 44 << true;
        QTest::newRow("-1") << "-1" << 255 << true;
        QTest::newRow("07 against 7") << "07" << 7 << true;
        QTest::newRow("7 unchanged") << "7" << 7 << false;
    }
    void valueBoxesStoreLowByte()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QFETCH(bool, modified);
        Editor e;
        // Condition 1 enables the first value box; with condition 0 it would be disabled and could
        // not be typed into.
        e.page[kProgramBase + 5] = 1;       // Temp HI
        e.page[kProgramBase + 6] = 7;
        e.show();
        TFormStrings &form = *e.form;
        QVERIFY(form.LEditC[0]->isEnabled());
        QCOMPARE(form.LEditC[0]->toolTip(), QStringLiteral("Set point"));
        typeInto(form.LEditC[0], typed);
        stepUp(form);
        QCOMPARE(int(e.page[kProgramBase + 6]), stored);
        QCOMPARE(form.Modified, modified);
        QCOMPARE(form.LEditSelectProgram->text(), QStringLiteral("2"));
    }

    void steppingShowsAndStores()
    {
        Editor e;
        ProgramRecord third;
        third.Enable = 1;
        // The program's list has an order of its own: index 6 is "User 1" there, while the same
        // text is slot 8 in kTextSlots.
        third.StringIndex = 6;
        third.EffectIn = 3;
        third.EffectOut = 5;
        third.Duration = 30;
        third.Condition = 5;
        third.Cond = {12, 30, 90, 4};
        SetProgram(e.page, 2, third);
        e.show();
        TFormStrings &form = *e.form;
        stepUp(form);
        stepUp(form);
        // Stepping over programs 1 and 2 stores nothing, because what is shown agrees with their
        // records.
        QVERIFY(!form.Modified);
        QCOMPARE(form.SelectProgram->currentText(), QStringLiteral("User 1"));
        QCOMPARE(form.ComboBoxIn->currentText(), QStringLiteral("Scroll Up"));
        QCOMPARE(form.ComboBoxOut->currentText(), QStringLiteral("End"));
        QCOMPARE(form.LEditTrajanje->text(), QStringLiteral("30"));
        QCOMPARE(form.ComboBoxUslov->currentText(), QStringLiteral("Time"));
        QCOMPARE(form.LEditC[2]->text(), QStringLiteral("90"));
        QCOMPARE(form.LEditC[2]->toolTip(), QStringLiteral("Duration min (0 - 255)"));
        QVERIFY(form.LEditC[2]->isEnabled());
        QVERIFY(!form.LEditC[3]->isEnabled());

        form.ComboBoxOut->setCurrentIndex(1);
        QTest::mouseClick(form.UDTrajanje->upButton(), Qt::LeftButton);
        QTest::mouseClick(form.UDSelectProgram->downButton(), Qt::LeftButton);
        // The bytes follow the record's order: Enable 01, text 06, effects 03 and 01, duration 1f
        // (30 + 1 = 31), condition 05, then the values 12, 30, 90 and 4. The fourth value is kept
        // although its box is disabled for "Time".
        QCOMPARE(recordBytes(e.page, 3), QByteArray::fromHex("010603011f05") + QByteArray::fromHex("0c1e5a04"));
        QVERIFY(form.Modified);
        QCOMPARE(form.LEditSelectProgram->text(), QStringLiteral("2"));
        QCOMPARE(form.LEditTrajanje->text(), QStringLiteral("0"));
    }

    void steppingPastTheEnds()
    {
        Editor e;
        e.show();
        TFormStrings &form = *e.form;
        QTest::mouseClick(form.UDSelectProgram->downButton(), Qt::LeftButton);
        // At the lower end the arrow leaves the position at 1, so there is no wrap to program 12.
        QCOMPARE(form.UDSelectProgram->position(), 1);
        for (int i = 0; i < 11; ++i)
            stepUp(form);
        QCOMPARE(form.LEditSelectProgram->text(), QStringLiteral("12"));
        QVERIFY(!form.Modified);
        form.CheckBoxEnable->setChecked(true);
        // The arrow cannot go past 12, yet the click still stores the changed row: 110 is 11 * 10,
        // the Enable byte of program 12.
        stepUp(form);
        QCOMPARE(form.UDSelectProgram->position(), 12);
        QCOMPARE(form.LEditSelectProgram->text(), QStringLiteral("12"));
        QCOMPARE(int(e.page[kProgramBase + 110]), 1);
        QVERIFY(form.CheckBoxEnable->isChecked());
        QVERIFY(form.Modified);
        // Stepping writes records but leaves the changed marker alone; that is set when the editor
        // is closed with changes.
        QCOMPARE(int(e.page[kChangedMarker]), 0);
    }

    // A condition outside the list has no rule to apply, so the boxes keep the enabling and tool
    // tips of the program shown before. That is why program 1 gets a known condition first: "Time"
    // enables three boxes, and these remain so for program 2.
    void unknownConditionKeepsValueBoxes()
    {
        Editor e;
        e.page[kProgramBase + 5] = 5;                   // program 1: Time
        e.page[kProgramBase + kRecordSize + 5] = 9;     // program 2: no such condition
        e.show();
        TFormStrings &form = *e.form;
        stepUp(form);
        QCOMPARE(form.ComboBoxUslov->currentIndex(), -1);
        QCOMPARE(form.ComboBoxUslov->currentText(), QString());
        for (int i = 0; i < 3; ++i)
            QVERIFY(form.LEditC[i]->isEnabled());
        QCOMPARE(form.LEditC[0]->toolTip(), QStringLiteral("Start hour (0 - 23)"));
        QVERIFY(!form.LEditC[3]->isEnabled());
    }

    void conditionChangeAppliesRule()
    {
        Editor e;
        e.show();
        TFormStrings &form = *e.form;
        // Condition 6 uses two values and so enables two boxes. Going back to 0 must also clear
        // the tool tips, not just disable the boxes.
        form.ComboBoxUslov->setCurrentIndex(6);
        QVERIFY(form.LEditC[0]->isEnabled());
        QVERIFY(form.LEditC[1]->isEnabled());
        QVERIFY(!form.LEditC[2]->isEnabled());
        QCOMPARE(form.LEditC[1]->toolTip(), QStringLiteral("Start day (0 - 31)"));
        form.ComboBoxUslov->setCurrentIndex(0);
        for (QLineEdit *value : form.LEditC) {
            QVERIFY(!value->isEnabled());
            QCOMPARE(value->toolTip(), QString());
        }
    }

    // A lone "-" passes the validator as the start of a number but cannot be stored. The store
    // must then fail as a whole: the position stays, the record keeps its bytes, and the Enable
    // tick stays on the form without reaching the page.
    void notAnIntegerKeepsProgram()
    {
        Editor e;
        e.page[kProgramBase + 5] = 1;
        e.show();
        TFormStrings &form = *e.form;
        form.CheckBoxEnable->setChecked(true);
        // The arrows take no focus, so a number begun is still unfinished.
        typeInto(form.LEditC[0], QStringLiteral("-"));
        stepUp(form);
        QCOMPARE(e.ui.errors, QStringList{QStringLiteral("'-' is not a valid integer value")});
        QCOMPARE(form.UDSelectProgram->position(), 1);
        QCOMPARE(form.LEditSelectProgram->text(), QStringLiteral("1"));
        QVERIFY(form.CheckBoxEnable->isChecked());
        QCOMPARE(recordBytes(e.page, 1), QByteArray::fromHex("00000000000100000000"));
        QVERIFY(!form.Modified);

        // "Close" refuses as well and keeps the editor open.
        form.ButtonCloseClick();
        QCOMPARE(e.ui.errors.size(), 2);
        QVERIFY(form.isVisible());

        typeInto(form.LEditC[0], QStringLiteral("20"));
        stepUp(form);
        // The tick made before the refusal is stored now together with the value, 0x14 = 20.
        QCOMPARE(recordBytes(e.page, 1), QByteArray::fromHex("01000000000114000000"));
        QCOMPARE(form.LEditSelectProgram->text(), QStringLiteral("2"));
    }

    void valueBoxTakesIntegersOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        // Refused characters are dropped and typing goes on, so "1x2" leaves "12" and "1.5" leaves
        // "15". A leading $ marks hexadecimal: $1F = 31. The value is again stored as its low
        // byte, -2 giving 254.
        QTest::newRow("letters refused") << "1x2" << "12" << 12;
        QTest::newRow("hexadecimal") << "$1F" << "$1F" << 31;
        QTest::newRow("sign") << "-2" << "-2" << 254;
        QTest::newRow("decimal point refused") << "1.5" << "15" << 15;
        QTest::newRow("unfinished becomes 0") << "-" << "0" << 0;
        QTest::newRow("emptied becomes 0") << "" << "0" << 0;
    }
    void valueBoxTakesIntegersOnly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        Editor e;
        e.page[kProgramBase + 5] = 1;
        e.page[kProgramBase + 6] = 9;
        e.show();
        TFormStrings &form = *e.form;
        QLineEdit *value = form.LEditC[0];
        // Emptied with real keys rather than typeInto(), because the row with an empty text needs
        // the old "9" deleted although nothing is typed afterwards.
        QTest::mouseClick(value, Qt::LeftButton);
        QTest::keyClick(value, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(value, Qt::Key_Delete);
        QTest::keyClicks(value, typed);
        // Choosing another condition leaves the box and disables it.
        QTest::mouseClick(form.ComboBoxUslov, Qt::LeftButton);
        QCOMPARE(value->text(), shown);
        form.ComboBoxUslov->setCurrentIndex(0);
        QVERIFY(!value->isEnabled());
        QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
        QCOMPARE(e.ui.errors, QStringList{});
        QCOMPARE(form.result(), int(QMessageBox::Yes));
        // The box is disabled by now, but its value is still written with the row.
        QCOMPARE(int(e.page[kProgramBase + 6]), stored);
    }

    void closeStoresShownProgram()
    {
        Editor e;
        e.show();
        TFormStrings &form = *e.form;
        form.ComboBoxUslov->setCurrentIndex(2);
        QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QMessageBox::Yes));
        QCOMPARE(int(e.page[kProgramBase + 5]), 2);
        // Closing with a change sets the marker byte to 255 in the copy; without a change it stays
        // as it was, see closeWithoutChange.
        QCOMPARE(int(e.page[kChangedMarker]), 255);
    }

    void closeWithoutChange()
    {
        Editor e;
        e.show();
        QTest::mouseClick(e.form->ButtonClose, Qt::LeftButton);
        QCOMPARE(e.form->result(), int(QMessageBox::No));
        // The whole page is compared, so neither padding nor the marker may have been written on
        // the way out.
        QCOMPARE(e.page, PageBuffer{});
    }

    void closeCommitsFocusedText()
    {
        Editor e;
        e.show();
        QLineEdit *rh = box(*e.form, QStringLiteral("RH %"));
        rh->setFocus();
        QTest::keyClicks(rh, QStringLiteral("RH"));
        // The direct call leaves the focus in the box, so no focus change commits the text and
        // closing has to do it. Slot 4 starts at 4 * 9 = 36.
        e.form->ButtonCloseClick();         // as from the keyboard
        QCOMPARE(e.form->result(), int(QMessageBox::Yes));
        QCOMPARE(pageBytes(e.page, 36, 9), QByteArray("RH      \0", 9));
    }

    // Escape and the close box after a change ask "Apply the changes to the
    // image?": Yes does what "Close" does, No puts the image's page back,
    // Cancel keeps the editor open with the change. A text being typed and
    // a program row not stepped away from count as changes.
    void leavingWithChangesAsks_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("answer");
        using A = UiServices::Answer;
        QTest::newRow("Escape, duration, Yes") << true << "duration" << int(A::Yes);
        QTest::newRow("close box, duration, No") << false << "duration" << int(A::No);
        QTest::newRow("Escape, duration, Cancel") << true << "duration" << int(A::Cancel);
        QTest::newRow("close box, text, Yes") << false << "text" << int(A::Yes);
        QTest::newRow("Escape, text being typed, No") << true << "typing" << int(A::No);
        QTest::newRow("close box, text being typed, Cancel") << false << "typing" << int(A::Cancel);
        QTest::newRow("close box, stepped program, Yes") << false << "stepped" << int(A::Yes);
        QTest::newRow("Escape, stepped program, No") << true << "stepped" << int(A::No);
    }
    void leavingWithChangesAsks()
    {
        QFETCH(bool, escape);
        QFETCH(QString, change);
        QFETCH(int, answer);
        Editor e;
        // The tests below rely on this page having duration 4 and 11 in programs 1 and 2 and "OPEN
        // DOOR" as the text of "User 2".
        e.page = testpages::programPage();
        e.show();
        TFormStrings &form = *e.form;
        QLineEdit *user2 = box(form, QStringLiteral("User 2"));
        if (change == QLatin1String("text") || change == QLatin1String("typing")) {
            user2->setFocus();
            typeInto(user2, QStringLiteral("CHANGED"));
            if (change == QLatin1String("text"))
                QTest::keyClick(user2, Qt::Key_Return);
        } else {
            QTest::mouseClick(form.UDTrajanje->upButton(), Qt::LeftButton);
            QTest::mouseClick(form.UDTrajanje->upButton(), Qt::LeftButton);
            if (change == QLatin1String("stepped"))
                stepUp(form);
        }
        // Taken before leaving, because the form may be hidden once the question has been
        // answered.
        const QPoint boxAt = form.pos() + QPoint(20, 20);
        // The answer has to be queued before the form is left, since the question is asked and
        // answered inside the key press or close() below.
        e.ui.threeWayAnswers << UiServices::Answer(answer);
        if (escape)
            QTest::keyClick(&form, Qt::Key_Escape);
        else
            form.close();

        QCOMPARE(e.ui.questions.size(), 1);
        QCOMPARE(e.ui.questions.constFirst().text, QStringLiteral("Apply the changes to the image?"));
        QCOMPARE(e.ui.questions.constFirst().at, boxAt);
        const bool textChange = change != QLatin1String("duration") && change != QLatin1String("stepped");
        // Shared by Yes and by Cancel followed by "Close", which must end alike. The text is 7
        // letters and 45 blanks, the user width of 52; the duration is 4 plus two clicks. In the
        // "stepped" case the row was stored earlier, by the step itself.
        const auto checkApplied = [&] {
            QCOMPARE(form.result(), int(QMessageBox::Yes));
            QVERIFY(!form.isVisible());
            if (textChange)
                QCOMPARE(ReadSlot(e.page, kTextSlots[9]), "CHANGED" + QByteArray(45, ' '));
            else
                QCOMPARE(int(e.page[kProgramBase + 4]), 4 + 2);
            QCOMPARE(int(e.page[kChangedMarker]), 255);
        };
        switch (UiServices::Answer(answer)) {
        case UiServices::Answer::Yes:
            checkApplied();
            break;
        case UiServices::Answer::No:
            QCOMPARE(form.result(), int(QMessageBox::No));
            QVERIFY(!form.isVisible());
            // The whole page must be back, including a text or a record that had already been
            // committed to the copy.
            QCOMPARE(e.page, e.image);
            // The next showing is the image's page, with nothing to undo.
            showActive(form);
            QCOMPARE(user2->text().trimmed(), QStringLiteral("OPEN DOOR"));
            // The shown program survives the closing, so after a step it is program 2 with
            // duration 11, otherwise program 1 with 4.
            QCOMPARE(form.LEditTrajanje->text(), change == QLatin1String("stepped") ? QStringLiteral("11")
                                                                                  : QStringLiteral("4"));
            QVERIFY(!form.Modified);
            QCOMPARE(form.UndoStack.count(), 0);
            break;
        case UiServices::Answer::Cancel:
            QVERIFY(form.isVisible());
            // Cancel must also keep a text that was still being typed, which the "Close" that
            // follows then applies.
            QCOMPARE(user2->text().trimmed(), textChange ? QStringLiteral("CHANGED") : QStringLiteral("OPEN DOOR"));
            QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
            checkApplied();
            break;
        }
    }

    // Nothing changed, or a row changed and changed back: nothing is asked.
    void leavingUnchangedAsksNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("changedBack");
        QTest::newRow("Escape") << true << false;
        QTest::newRow("close box") << false << false;
        QTest::newRow("Escape, row changed back") << true << true;
        QTest::newRow("close box, row changed back") << false << true;
    }
    void leavingUnchangedAsksNothing()
    {
        QFETCH(bool, escape);
        QFETCH(bool, changedBack);
        Editor e;
        e.page = testpages::programPage();
        e.show();
        TFormStrings &form = *e.form;
        if (changedBack) {
            form.ComboBoxIn->setCurrentIndex(4);
            form.ComboBoxIn->setCurrentIndex(0);
        }
        if (escape)
            QTest::keyClick(&form, Qt::Key_Escape);
        else
            form.close();
        QVERIFY(e.ui.questions.isEmpty());
        QVERIFY(!form.isVisible());
        // Leaving without a question reports Cancel, in contrast to the No that "Close" gives for
        // an unchanged page.
        QCOMPARE(form.result(), int(QMessageBox::Cancel));
        QCOMPARE(e.page, e.image);
    }

    // A copy that differs from the image when shown (texts the image does
    // not hold) counts as a change until the image holds it.
    void copyDifferingFromImageShowsAsChange()
    {
        Editor e;
        e.show();
        TFormStrings &form = *e.form;
        // Nothing has changed yet, so this closes without a question. The copy is altered while
        // the form is hidden.
        form.close();
        StoreFixedText(e.page, kTextSlots[6], "E", kFixedWidth);
        showActive(form);
        QCOMPARE(box(form, QStringLiteral("EMC %"))->text(), QStringLiteral("E       "));
        QVERIFY(form.Modified);
        QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
        QCOMPARE(form.result(), int(QMessageBox::Yes));

        // Once the image holds the copy, a showing starts unchanged again.
        e.image = e.page;
        // The last byte is made to differ on purpose: it must be left out of the comparison, or
        // the next showing would count as changed.
        e.image[kPageSize - 1] = 0x5A;      // the checksum byte is the image's own
        showActive(form);
        QVERIFY(!form.Modified);
        QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
        QCOMPARE(form.result(), int(QMessageBox::No));
    }

    // "Close" stores the program row only when the operator changed it.
    void closeKeepsUntouchedRow()
    {
        Editor e(0xFF);
        e.show();
        TFormStrings &form = *e.form;
        QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
        QCOMPARE(form.result(), int(QMessageBox::No));
        PageBuffer cleared;
        cleared.fill(0xFF);
        // Storing the shown row regardless would turn Enable from 255 into 1 and so change a page
        // nobody edited.
        QCOMPARE(e.page, cleared);

        // Changed and changed back still counts as touched, but stores only
        // when the row differs from its record.
        showActive(form);
        form.CheckBoxEnable->setChecked(false);
        form.CheckBoxEnable->setChecked(true);
        QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
        QCOMPARE(form.result(), int(QMessageBox::Yes));
        QCOMPARE(recordBytes(e.page, 1), QByteArray::fromHex("01ffffffffffffffffff"));
    }

    void focusSelectsWholeText_data()
    {
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("mouse") << true;
        QTest::newRow("keyboard") << false;
    }
    void focusSelectsWholeText()
    {
        QFETCH(bool, byMouse);
        Editor e;
        // An empty text is stored as 52 blanks, so the box is full from the start. Typing works
        // only because the focus selects the text and the first key replaces it.
        StoreFixedText(e.page, kTextSlots[8], QByteArray(), kUserWidth);
        e.show();
        QLineEdit *user1 = box(*e.form, QStringLiteral("User 1"));
        QCOMPARE(user1->text(), QString(kUserWidth, QLatin1Char(' ')));
        if (byMouse) {
            // Clicks inside the text, where a plain line edit would just set the cursor and leave
            // nothing selected.
            QTest::mouseClick(user1, Qt::LeftButton, {}, QPoint(user1->width() / 3, user1->height() / 2));
        } else {
            // "EMC err" is the box before "User 1" in the tab order, so Tab enters by keyboard.
            box(*e.form, QStringLiteral("EMC err"))->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QVERIFY(user1->hasFocus());
        QCOMPARE(user1->selectedText(), user1->text());
        // A full box of blanks takes what is typed.
        QTest::keyClicks(user1, QStringLiteral("HI"));
        QTest::keyClick(user1, Qt::Key_Return);
        QCOMPARE(pageBytes(e.page, 72, 3), QByteArray("HI "));
    }

    void trailingBlanksAreMarked()
    {
        // The result is the index of the first trailing blank, or the length when there is none: 2
        // for two letters and two blanks, 3 for "A B", whose inner blank does not count, and 0 for
        // blanks alone.
        QCOMPARE(TTextBox::trailingBlanksFrom(QStringLiteral("AB  ")), 2);
        QCOMPARE(TTextBox::trailingBlanksFrom(QStringLiteral("A B")), 3);
        QCOMPARE(TTextBox::trailingBlanksFrom(QStringLiteral("   ")), 0);
        Editor e;
        e.show();
        QLineEdit *varto = box(*e.form, QStringLiteral("VARTO"));
        // Only the right half is compared, away from the letters "AB", so a difference comes from
        // the marks on the blanks. Setting the short text again must give the first picture back.
        const QRect right(varto->width() / 2, 0, varto->width() / 2, varto->height());
        varto->setText(QStringLiteral("AB"));
        const QImage bare = varto->grab(right).toImage();
        varto->setText(QStringLiteral("AB      "));
        const QImage padded = varto->grab(right).toImage();
        QVERIFY(bare != padded);
        varto->setText(QStringLiteral("AB"));
        QCOMPARE(varto->grab(right).toImage(), bare);
    }

    void shownProgramKeptBetweenShowings()
    {
        Editor e;
        // Offset 2 * kRecordSize + 4 is the duration of program 3. The position is kept over a
        // closing, but the values are read from the page again, so 77 and not 99 must appear.
        e.page[kProgramBase + 2 * kRecordSize + 4] = 99;
        e.show();
        stepUp(*e.form);
        stepUp(*e.form);
        e.form->close();
        e.page[kProgramBase + 2 * kRecordSize + 4] = 77;    // refreshed meanwhile
        showActive(*e.form);
        QCOMPARE(e.form->LEditSelectProgram->text(), QStringLiteral("3"));
        QCOMPARE(e.form->LEditTrajanje->text(), QStringLiteral("77"));
    }

    // ---- undo and redo --------------------------------------------------
    void undoTextCommits()
    {
        Editor e;
        e.show();
        TFormStrings &form = *e.form;
        QLineEdit *varto = box(form, QStringLiteral("VARTO"));
        QLineEdit *blank = box(form, QStringLiteral("Blank"));
        typeInto(varto, QStringLiteral("ABC"));
        QTest::keyClick(varto, Qt::Key_Return);
        typeInto(blank, QStringLiteral("X"));
        QTest::keyClick(blank, Qt::Key_Return);
        QCOMPARE(form.UndoStack.count(), 2);
        // The keys reach the editor from a box with nothing of its own to undo.
        QTest::keyClick(blank, Qt::Key_Z, Qt::ControlModifier);
        // Undo puts the slot's earlier bytes back, nine zeros here, and not an empty text padded
        // with blanks.
        QCOMPARE(pageBytes(e.page, 9, 9), QByteArray(9, '\0'));
        QCOMPARE(blank->text(), QString());
        QCOMPARE(pageBytes(e.page, 0, 3), QByteArray("ABC"));
        form.UndoStack.undo();
        QCOMPARE(e.page, PageBuffer{});
        QCOMPARE(varto->text(), QString());
        // Redo goes by the editor's stack and not by the box that has the focus: pressed in
        // "Blank", it brings back the text of "VARTO".
        QTest::keyClick(blank, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(pageBytes(e.page, 0, 9), QByteArray::fromHex("414243202020202000"));
        QCOMPARE(varto->text(), QStringLiteral("ABC     "));
        QVERIFY(form.Modified);
    }

    void undoProgramFields()
    {
        Editor e;
        e.page[kProgramBase + 5] = 1;       // Temp HI, set point 0
        e.show();
        TFormStrings &form = *e.form;
        form.ComboBoxIn->setCurrentIndex(3);
        typeInto(form.LEditC[0], QStringLiteral("25"));
        form.CheckBoxEnable->setChecked(true);
        QCOMPARE(form.UndoStack.count(), 3);    // typing in one box is one step
        form.UndoStack.undo();
        QVERIFY(!form.CheckBoxEnable->isChecked());
        form.UndoStack.undo();
        QCOMPARE(form.LEditC[0]->text(), QStringLiteral("0"));
        QCOMPARE(form.ComboBoxIn->currentIndex(), 3);
        form.UndoStack.redo();
        QCOMPARE(form.LEditC[0]->text(), QStringLiteral("25"));

        // Undo after stepping on brings the program back to show.
        stepUp(form);
        // Effect 3, condition 1 and value 0x19 = 25 are stored; Enable is 0 because its tick was
        // undone before.
        QCOMPARE(recordBytes(e.page, 1), QByteArray::fromHex("00000300000119000000"));
        form.UndoStack.undo();
        QCOMPARE(form.UDSelectProgram->position(), 1);
        QCOMPARE(form.LEditSelectProgram->text(), QStringLiteral("1"));
        QCOMPARE(form.LEditC[0]->text(), QStringLiteral("0"));
        QCOMPARE(form.ComboBoxIn->currentIndex(), 3);
        QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
        QCOMPARE(form.result(), int(QMessageBox::Yes));
        // The step had already stored 25, so closing must write the undone value 0 over it in the
        // record.
        QCOMPARE(recordBytes(e.page, 1), QByteArray::fromHex("00000300000100000000"));
    }

    void refreshedPageClearsUndo()
    {
        Editor e;
        e.show();
        QLineEdit *varto = box(*e.form, QStringLiteral("VARTO"));
        typeInto(varto, QStringLiteral("ABC"));
        QTest::keyClick(varto, Qt::Key_Return);
        // Applied by the close box's question (the copy now differs from
        // the test's image, so the second close asks as well).
        e.ui.threeWayAnswers << UiServices::Answer::Yes << UiServices::Answer::Yes;
        e.form->close();
        showActive(*e.form);
        // The page is the same as when the editor was closed, so the undo steps still fit it and
        // are kept. After the fill they would restore bytes of a page that is gone, so the stack
        // is emptied.
        QCOMPARE(e.form->UndoStack.count(), 1);
        e.form->close();
        e.page.fill(0x20);                  // read from the device meanwhile
        showActive(*e.form);
        QCOMPARE(e.form->UndoStack.count(), 0);
    }

    // ---- preview ----------------------------------------------------------
    void previewShowsSelectedProgram()
    {
        Editor e;
        // A glyph has five column bytes from 5 * (code - 32) on, the last being the leftmost
        // column, with bit 0x40 as the top row. The loop sets seven bits in byte 5 * 52 + 4 = 264
        // and so lights the left column of T.
        PageBuffer charset{};
        for (int row = 0; row < 7; ++row)
            charset[5 * ('T' - 32) + 4] |= uint8_t(0x40 >> row);      // T: its left column
        StoreFixedText(e.page, kTextSlots[0], "VV", kFixedWidth);
        StoreFixedText(e.page, kTextSlots[2], "T", kFixedWidth);
        e.show();
        TFormStrings &form = *e.form;
        form.Preview->charsetPage = [&charset] { return static_cast<const uint8_t *>(charset.data()); };
        QCOMPARE(form.Preview->text(), QByteArray("VV"));
        QVERIFY(form.Preview->playing());
        form.SelectProgram->setCurrentIndex(3);
        // Entry 3 of the program's list is the temperature, taken from text slot 2. The preview
        // drops the padding and adds a sample value.
        QCOMPARE(form.Preview->text(), QByteArray("T 21.5"));
        // Stopped first, so that the picture is the text at rest and the pixels checked below do
        // not depend on the time.
        form.Preview->stop();
        const QImage still = form.Preview->picture();
        // Six characters of 5 columns with one column between them make 6 * 6 - 1 = 35 columns by
        // 7 rows, a ratio of 5. The height over 7 is the size of one dot, and half of it reaches
        // the dot's centre.
        QCOMPARE(still.width() / still.height(), (6 * 6 - 1) / 7);
        const int pitch = still.height() / 7;
        QCOMPARE(still.pixelColor(pitch / 2, pitch / 2), display::ledColour());
        QVERIFY(still.pixelColor(pitch + pitch / 2, pitch / 2) != display::ledColour());
        charset[5 * ('T' - 32) + 4] = 0;     // a glyph changed in the character set editor
        // The character set is read again for the new picture, so no text or selection has to
        // change first.
        QVERIFY(form.Preview->picture().pixelColor(pitch / 2, pitch / 2) != display::ledColour());
    }

    // ---- through the main window's menu ------------------------------------
    void applyAfterClose()
    {
        ControllerFixture fixture;
        QVERIFY(fixture.start());
        TFormConfigZudured &main = *fixture.form;
        // Set in the copy alone, so finding it in the image afterwards shows that the whole page
        // is applied, not just the edited text.
        main.Image.ProgramPageCopy[509] = 0x0F;
        // The handler plays the operator for the dialog that the menu entry opens, so it has to be
        // queued before trigger(). The cast holds because that entry opens this editor.
        fixture.ui.dialogHandlers << [](QDialog &dialog) {
            auto &form = static_cast<TFormStrings &>(dialog);
            showActive(form);
            QLineEdit *varto = box(form, QStringLiteral("VARTO"));
            typeInto(varto, QStringLiteral("ABC"));
            QTest::keyClick(varto, Qt::Key_Return);
            QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
            return form.result();
        };
        main.MStrings->trigger();
        QCOMPARE(fixture.ui.dialogTitles, QStringList{QStringLiteral("Stings")});
        const uint8_t *image = main.Image.page(29);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(image), 9), QByteArray::fromHex("414243202020202000"));
        QCOMPARE(int(image[509]), 0x0F);
        QCOMPARE(int(image[510]), 255);
        uint8_t x = 0;
        // The last byte is the XOR of the 511 bytes before it, marker included, so it has to be
        // computed after the marker is set.
        for (int i = 0; i < 511; ++i)
            x ^= image[i];
        QCOMPARE(int(image[511]), int(x));
        QVERIFY(main.BufferChanged);
    }

    // Duration 4 to 6, then Escape or the close box: the image gets what
    // the answer says, and the next opening shows the image's page.
    void leavingThroughTheMenu_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("duration");      // in the image afterwards
        using A = UiServices::Answer;
        QTest::newRow("Escape, Yes") << true << int(A::Yes) << 6;
        QTest::newRow("close box, Yes") << false << int(A::Yes) << 6;
        QTest::newRow("Escape, No") << true << int(A::No) << 4;
        QTest::newRow("close box, Cancel, then Close") << false << int(A::Cancel) << 6;
    }
    void leavingThroughTheMenu()
    {
        QFETCH(bool, escape);
        QFETCH(int, answer);
        QFETCH(int, duration);
        ControllerFixture fixture;
        QVERIFY(fixture.start());
        TFormConfigZudured &main = *fixture.form;
        const PageBuffer loaded = testpages::programPage();
        // The image page alone is filled here. That the two clicks end at 6 shows that the 4 was
        // brought into the copy when the editor opened.
        std::copy(loaded.begin(), loaded.end(), main.Image.page(29));
        fixture.ui.threeWayAnswers << UiServices::Answer(answer);
        fixture.ui.dialogHandlers << [escape](QDialog &dialog) {
            auto &form = static_cast<TFormStrings &>(dialog);
            showActive(form);
            QTest::mouseClick(form.UDTrajanje->upButton(), Qt::LeftButton);
            QTest::mouseClick(form.UDTrajanje->upButton(), Qt::LeftButton);
            if (escape)
                QTest::keyClick(&form, Qt::Key_Escape);
            else
                form.close();
            if (form.isVisible())
                QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
            // After Cancel the form is still visible and is closed with the button, which applies
            // the change without a second question.
            return form.result();
        };
        main.MStrings->trigger();

        QCOMPARE(fixture.ui.questions.size(), 1);
        QCOMPARE(int(main.Image.page(29)[kProgramBase + 4]), duration);
        QCOMPARE(main.BufferChanged, duration != 4);
        QString shown;
        fixture.ui.dialogHandlers << [&shown](QDialog &dialog) {
            auto &form = static_cast<TFormStrings &>(dialog);
            showActive(form);
            shown = form.LEditTrajanje->text();
            form.close();
            return form.result();
        };
        main.MStrings->trigger();
        QCOMPARE(shown, QString::number(duration));
        // Still one question: after either answer the copy and the image agree, so the second
        // opening has nothing to ask about.
        QCOMPARE(fixture.ui.questions.size(), 1);
        QVERIFY(!CopyDiffersFromImage(main.Image.ProgramPageCopy, main.Image.page(29)));
    }

    // The close box answered No (the default answer of the test's boxes):
    // neither the image nor the copy keeps the text.
    void closeBoxAnsweredNoAppliesNothing()
    {
        ControllerFixture fixture;
        QVERIFY(fixture.start());
        TFormConfigZudured &main = *fixture.form;
        fixture.ui.dialogHandlers << [](QDialog &dialog) {
            auto &form = static_cast<TFormStrings &>(dialog);
            showActive(form);
            QLineEdit *varto = box(form, QStringLiteral("VARTO"));
            QTest::keyClicks(varto, QStringLiteral("ABC"));
            QTest::keyClick(varto, Qt::Key_Return);
            form.close();
            return form.result();
        };
        main.MStrings->trigger();
        QCOMPARE(fixture.ui.questions.size(), 1);
        // The text was committed with Return, so it was in the copy already and the answer No has
        // to take it out again.
        QCOMPARE(main.Image.ProgramPageCopy, PageBuffer{});
        for (int i = 0; i < kPageSize; ++i)
            QCOMPARE(int(main.Image.page(29)[i]), 0);
        QVERIFY(!main.BufferChanged);
    }

    void clearedBufferCloseChangesNothing()
    {
        ControllerFixture fixture;
        QVERIFY(fixture.start());
        TFormConfigZudured &main = *fixture.form;
        main.MClearBuffer->trigger();
        fixture.ui.dialogHandlers << [](QDialog &dialog) {
            auto &form = static_cast<TFormStrings &>(dialog);
            showActive(form);
            QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
            return form.result();
        };
        main.MStrings->trigger();
        // On a page of 0xFF an apply would leave the same bytes, since the marker is 255 and the
        // XOR of 511 such bytes is 0xFF too. BufferChanged is what tells that nothing was applied.
        QVERIFY(!main.BufferChanged);
        for (int i = 0; i < kPageSize; ++i)
            QCOMPARE(int(main.Image.page(29)[i]), 0xFF);
    }
};

// Creates the QApplication that the widgets need. The class is declared in a .cpp file, so its moc
// output has to be included after it for Q_OBJECT to link.
QTEST_MAIN(TestStringsEditor)
#include "tst_stringseditor.moc"
