/*
 * Edits the texts and programs of one page copy, which it handles in two different ways. A text is
 * written to the copy as soon as its box is left or Enter is pressed, while the program row lives
 * in the controls and is encoded into the copy only when another program is selected or the editor
 * closes. Both kinds of change share one undo stack: a text step works on page bytes, a row step
 * refills the controls. FormShow reloads the controls from the copy when the dialog is shown, and
 * Modified records that the copy was written to. Closing commits whatever is still pending before
 * it decides on the dialog's result.
 */
#include "editors/FormStrings.h"

#include "common/AppInfo.h"
#include "editors/DisplayPreview.h"
#include "editors/IntegerValidator.h"
#include "editors/Latin1Validator.h"
#include "editors/LinkedUpDown.h"
#include "editors/PageUndo.h"
#include "editors/TextBox.h"
#include "common/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QToolTip>

#include <algorithm>

using namespace programpage;

namespace {
constexpr int kFormWidth = 1007;
constexpr int kFormHeight = 371;
constexpr int kMargin = 8;
constexpr int kRowPitch = 24;
constexpr int kBoxHeight = 21;
constexpr int kLabelWidth = 56;

QLabel *addLabel(const QString &text, QWidget *parent, const QRect &geometry, const QString &name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

// One change of the program row: the row before and after it. Typing in
// one value box (or the duration) merges into one step.
class RowEditCommand : public QUndoCommand {
public:
    // The program number is zero-based here and in the page calls, but one-based in
    // UDSelectProgram and in the step's text: program 0 reads "program 1".
    RowEditCommand(TFormStrings &form, int program, const ProgramRow &before, const ProgramRow &after)
        : QUndoCommand(QStringLiteral("program %1").arg(program + 1))
        , m_form(form)
        , m_program(program)
        , m_before(before)
        , m_after(after)
        , m_field(changedField(before, after))
    {
    }
    // QUndoStack offers a new command to the one on top only if both have the same id other than
    // -1. The cast in mergeWith therefore relies on no other command type on this stack using id
    // 1.
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const RowEditCommand *>(other);
        // Check box and combo box changes stay single steps. Typing 120 into a duration of 0 makes
        // the rows 0 to 1, 1 to 12 and 12 to 120; they merge by taking over only the later
        // m_after, so one undo goes back to 0.
        if (next->m_program != m_program || next->m_field != m_field || m_field < kFirstTextField)
            return false;
        m_after = next->m_after;
        return true;
    }
    void undo() override { m_form.showRow(m_program, m_before); }
    void redo() override
    {
        // QUndoStack::push calls redo at once. Skipping that first call keeps the controls from
        // being rewritten while the operator is still typing in them.
        if (m_pushed)
            m_form.showRow(m_program, m_after);
        m_pushed = true;        // the change itself was made by the operator
    }

private:
    // Must match the position of the duration in changedField's array; fields from here on merge.
    static constexpr int kFirstTextField = 5;
    // 0 check box, 1 to 4 combo boxes, 5 duration, 6 to 9 value boxes.
    static int changedField(const ProgramRow &a, const ProgramRow &b)
    {
        // The order of the entries is the field numbering, so moving one changes which edits
        // merge. The first difference wins if several fields differ.
        const std::array<bool, 6> differs{a.enabled != b.enabled, a.stringIndex != b.stringIndex,
                                          a.effectIn != b.effectIn, a.effectOut != b.effectOut,
                                          a.condition != b.condition, a.duration != b.duration};
        for (int i = 0; i < int(differs.size()); ++i)
            if (differs[size_t(i)])
                return i;
        // The value boxes follow the six entries above: a change in values[2] gives field 8.
        for (int i = 0; i < kValueCount; ++i)
            if (a.values[size_t(i)] != b.values[size_t(i)])
                return 6 + i;
        // Equal rows give -1, which lies below kFirstTextField and so does not merge.
        return -1;
    }

    TFormStrings &m_form;
    int m_program;
    ProgramRow m_before;
    ProgramRow m_after;
    int m_field;
    bool m_pushed = false;
};

QComboBox *addCombo(const char *name, const QString &placeholder, const QStringList &items, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setPlaceholderText(placeholder);
    combo->addItems(items);
    // Index -1 means no choice and lets the placeholder show.
    combo->setCurrentIndex(-1);
    return combo;
}
} // namespace

TFormStrings::TFormStrings(PageBuffer &pageCopy, UiServices &ui, QWidget *parent)
    : QDialog(parent)
    , m_page(pageCopy)
    , m_ui(ui)
{
    setObjectName(QStringLiteral("FormStrings"));
    setWindowTitle(QStringLiteral("Stings"));
    // Opens at its full size where the screen holds it; on a smaller one the
    // page scrolls and "Close" keeps its corner in view.
    resize(kFormWidth, kFormHeight);
    // The window cannot outgrow the page, so resizeEvent's test for the whole page is met at
    // exactly this size.
    setMaximumSize(kFormWidth, kFormHeight);
    PageScroll = new QScrollArea(this);
    PageScroll->setObjectName(QStringLiteral("PageScroll"));
    PageScroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget hands it over to the scroll area.
    Page = new QWidget;
    Page->setObjectName(QStringLiteral("Page"));
    Page->setFixedSize(kFormWidth, kFormHeight);
    PageScroll->setWidget(Page);
    // The order of the three calls is fixed: the program row is placed to the right of the first
    // text box, and the preview takes its position and width from the program group.
    buildTextBoxes();
    buildProgramRow();
    buildPreview();

    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonClose->resize(75, 25);
    // With a button of 75 by 25 this gives 251 by 161, which leaves a usable piece of the scrolled
    // page above the button's strip.
    setMinimumSize(ButtonClose->width() + 2 * kMargin + 160, ButtonClose->height() + 2 * kMargin + 120);
    // Enter in a text box commits the text; it must not close the editor.
    ButtonClose->setAutoDefault(false);
    connect(ButtonClose, &QPushButton::clicked, this, &TFormStrings::ButtonCloseClick);
    pageundo::addActions(UndoStack, *this);
}

void TFormStrings::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // At full size "Close" sits in the page's empty corner; on a smaller
    // window it gets a strip of its own under the scrolled page.
    const bool wholePage = width() >= kFormWidth && height() >= kFormHeight;
    // Below full size the strip is 25 + 16 = 41 high, so a window 300 high leaves 259 for the
    // page. At full size nothing is reserved and the button lies over the page.
    const int strip = wholePage ? 0 : ButtonClose->height() + 2 * kMargin;
    PageScroll->setGeometry(0, 0, width(), height() - strip);
    ButtonClose->move(width() - ButtonClose->width() - kMargin, height() - ButtonClose->height() - kMargin);
    // At full size the button overlaps the scroll area and must be above it to be seen and
    // clicked.
    ButtonClose->raise();
}

void TFormStrings::buildTextBoxes()
{
    // Fixed-pitch characters make the blanks that pad a text visible.
    const QFont boxFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const int charWidth = QFontMetrics(boxFont).horizontalAdvance(QLatin1Char('W'));
    for (int i = 0; i < kTextCount; ++i) {
        const TextSlot &slot = kTextSlots[i];
        auto *box = new TTextBox(Page);
        box->setObjectName(QLatin1String(slot.name));
        box->setFont(boxFont);
        box->setMaxLength(slot.width);
        // Leaves room for one character more than slot.width, as FormShow can load that many.
        box->setGeometry(kMargin + kLabelWidth + 4, kMargin + kRowPitch * i, charWidth * (slot.width + 1) + 12,
                         kBoxHeight);
        auto *validator = new Latin1Validator(box);
        connect(validator, &Latin1Validator::refused, box, [box] {
            QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), Latin1Validator::hint(), box);
        });
        box->setValidator(validator);
        // Sends the box's focus and key events through eventFilter, which is how a text gets
        // committed.
        box->installEventFilter(this);
        auto *label = addLabel(QLatin1String(slot.label), Page, QRect(kMargin, kMargin + kRowPitch * i, kLabelWidth, kBoxHeight),
                               QStringLiteral("Label") + QLatin1String(slot.name).mid(5));
        label->setBuddy(box);
        // The index ties the box to kTextSlots[i]; eventFilter and LEdit_Exit rely on both arrays
        // having the same order.
        TextBoxes[i] = box;
    }
}

void TFormStrings::buildProgramRow()
{
    const int left = TextBoxes[0]->geometry().right() + 12;
    GroupBoxProgram = new QGroupBox(QStringLiteral("Select Program"), Page);
    GroupBoxProgram->setObjectName(QStringLiteral("GroupBoxProgram"));
    GroupBoxProgram->setGeometry(left, kMargin, kFormWidth - left - kMargin, 72);
    QWidget *box = GroupBoxProgram;
    constexpr int labelTop = 20;
    constexpr int controlTop = 38;
    int x = 8;
    // Places a control (with an up-down beside it) under its caption and
    // moves on to the right, past the wider of the two.
    const auto place = [&](QWidget *control, int width, const QString &caption, const QString &labelName,
                           TLinkedUpDown *upDown = nullptr) {
        control->setGeometry(x, controlTop, width, kBoxHeight);
        // The width used is the larger of control plus up-down and caption. For the program
        // selector that is 32 + 16 = 48; with a caption 70 wide, x moves from 8 to 8 + 70 + 5 =
        // 83.
        int used = width;
        if (upDown) {
            upDown->setGeometry(x + width, controlTop, 16, kBoxHeight);
            used += 16;
        }
        if (!caption.isEmpty()) {
            QLabel *label = addLabel(caption, box, QRect(), labelName);
            label->setBuddy(control);
            used = std::max(used, label->sizeHint().width());
            label->setGeometry(x, labelTop, used, 16);
        }
        x += used + 5;
    };

    LEditSelectProgram = new QLineEdit(box);
    LEditSelectProgram->setObjectName(QStringLiteral("LEditSelectProgram"));
    LEditSelectProgram->setReadOnly(true);
    LEditSelectProgram->setMaxLength(2);
    UDSelectProgram = new TLinkedUpDown(box);
    UDSelectProgram->setObjectName(QStringLiteral("UDSelectProgram"));
    UDSelectProgram->setRange(1, kProgramCount);
    // Set while onChangingEx is still empty, because the hook reads row controls that are only
    // created further down.
    UDSelectProgram->setPosition(1);
    UDSelectProgram->onChangingEx = [this](int next) { return UDSelectProgramChangingEx(next); };
    UDSelectProgram->setAssociate(LEditSelectProgram);
    place(LEditSelectProgram, 32, QStringLiteral("Select program"), QStringLiteral("LabelSelectProgram"),
          UDSelectProgram);

    CheckBoxEnable = new QCheckBox(QStringLiteral("Enable"), box);
    CheckBoxEnable->setObjectName(QStringLiteral("CheckBoxEnable"));
    place(CheckBoxEnable, 62, QString(), QString());

    SelectProgram = addCombo("SelectProgram", QStringLiteral("Select String"), StringItems(), box);
    place(SelectProgram, 92, QStringLiteral("Select string"), QStringLiteral("LabelSelectString"));
    ComboBoxIn = addCombo("ComboBoxIn", QStringLiteral("Incoming"), EffectItems(), box);
    place(ComboBoxIn, 92, QStringLiteral("Incoming effect"), QStringLiteral("LabelIncoming"));
    ComboBoxOut = addCombo("ComboBoxOut", QStringLiteral("Outgoing"), EffectItems(), box);
    place(ComboBoxOut, 92, QStringLiteral("Outgoing effect"), QStringLiteral("LabelOutgoing"));

    LEditTrajanje = new QLineEdit(box);
    LEditTrajanje->setObjectName(QStringLiteral("LEditTrajanje"));
    LEditTrajanje->setMaxLength(3);
    // The pattern also accepts an empty box, and three digits allow numbers above 255. currentRow
    // takes the duration from UDTrajanje, not from this text.
    LEditTrajanje->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), LEditTrajanje));
    UDTrajanje = new TLinkedUpDown(box);
    UDTrajanje->setObjectName(QStringLiteral("UDTrajanje"));
    UDTrajanje->setRange(0, 255);
    UDTrajanje->setAssociate(LEditTrajanje);
    place(LEditTrajanje, 36, QStringLiteral("Duration"), QStringLiteral("LabelTrajanje"), UDTrajanje);

    ComboBoxUslov = addCombo("ComboBoxUslov", QStringLiteral("Condition"), ConditionItems(), box);
    place(ComboBoxUslov, 88, QStringLiteral("Condition"), QStringLiteral("LabelUslov"));
    connect(ComboBoxUslov, &QComboBox::currentIndexChanged, this, &TFormStrings::ComboBoxUslovChange);

    for (int i = 0; i < kValueCount; ++i) {
        auto *edit = new QLineEdit(QStringLiteral("0"), box);
        edit->setObjectName(QStringLiteral("LEditC%1").arg(i + 1));
        // Stays disabled until ComboBoxUslovChange applies a condition's rule.
        edit->setEnabled(false);
        edit->setValidator(new IntegerValidator(edit));
        place(edit, 40, QStringLiteral("Cond %1").arg(i + 1), QStringLiteral("LabelC%1").arg(i + 1));
        LEditC[i] = edit;
    }

    // Every change of a control of the row that ShowProgram did not make
    // is the operator's.
    const auto edited = [this] { rowEdited(); };
    // These connections come last so that the initial values set above push no undo steps.
    connect(CheckBoxEnable, &QCheckBox::toggled, this, edited);
    for (QComboBox *combo : {SelectProgram, ComboBoxIn, ComboBoxOut, ComboBoxUslov})
        connect(combo, &QComboBox::currentIndexChanged, this, edited);
    connect(LEditTrajanje, &QLineEdit::textChanged, this, edited);
    for (QLineEdit *edit : LEditC)
        connect(edit, &QLineEdit::textChanged, this, edited);
}

void TFormStrings::rowEdited()
{
    // setRow changes the same controls and raises the same signals; without this test, showing a
    // program would record undo steps.
    if (m_showingRow)
        return;
    m_rowEdited = true;
    const ProgramRow row = currentRow();
    // m_lastRow is the row before this change, so it may only be replaced after the step is built
    // from it.
    UndoStack.push(new RowEditCommand(*this, UDSelectProgram->position() - 1, m_lastRow, row));
    m_lastRow = row;
    updatePreview();
}

bool TFormStrings::showRow(int p, const ProgramRow &row)
{
    // An undo or redo can belong to a program that is not on show. The row on show is stored
    // first, since its controls are about to be overwritten; if it cannot be encoded, the method
    // returns false and leaves the controls alone.
    if (UDSelectProgram->position() != p + 1) {
        if (!storeShownProgram())
            return false;
        UDSelectProgram->setPosition(p + 1);
    }
    setRow(row);
    // The row now comes from an undo step and may differ from the page copy, so closing has to
    // compare and store it.
    m_rowEdited = true;
    updatePreview();
    return true;
}

void TFormStrings::buildPreview()
{
    const QRect program = GroupBoxProgram->geometry();
    GroupBoxPreview = new QGroupBox(QStringLiteral("Preview"), Page);
    GroupBoxPreview->setObjectName(QStringLiteral("GroupBoxPreview"));
    GroupBoxPreview->setGeometry(program.left(), program.bottom() + 8, program.width(), 88);
    Preview = new TDisplayPreview(GroupBoxPreview);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setGeometry(8, 20, program.width() - 16, 60);
}

// The selected program as the display shows it, played over its duration.
void TFormStrings::updatePreview()
{
    const int shown = SelectProgram->currentIndex();
    // The text is read from the page copy, so a text being typed appears only after LEdit_Exit
    // stored it. The effects and the duration come from the controls and show before the row is
    // stored.
    Preview->setText(display::programText(m_page, shown));
    Preview->play(ComboBoxIn->currentIndex(), ComboBoxOut->currentIndex(), UDTrajanje->position());
}

void TFormStrings::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Reloading then would throw away a typed text and a row not yet stored.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TFormStrings::hideEvent(QHideEvent *event)
{
    // FormShow compares the page with this snapshot to notice that it was replaced while the
    // editor was hidden.
    m_shownPage = m_page;
    QDialog::hideEvent(event);
}

// Loads all controls from the page copy. Modified is worked out afresh by comparing the copy with
// the image, and starts as false when imagePage is not set.
void TFormStrings::FormShow()
{
    // A page replaced from the device or a file while hidden ends what
    // undo could go back to.
    if (m_page != m_shownPage)
        UndoStack.clear();
    for (int i = 0; i < kTextCount; ++i) {
        const QString text = QString::fromLatin1(ReadSlot(m_page, kTextSlots[i]));
        // A slot without its zero byte shows one character more than it holds.
        TextBoxes[i]->setMaxLength(std::max(kTextSlots[i].width, int(text.size())));
        // The maximum length has to be raised before this call, because QLineEdit cuts a text to
        // it. A shortened text would differ from the slot, and merely leaving the box would then
        // write to the page.
        TextBoxes[i]->setText(text);
    }
    ShowProgram(UDSelectProgram->position() - 1);
    // Changes committed in an earlier showing that was not closed with
    // "Close" are still in the page copy: they show, so Close applies them.
    Modified = imagePage && CopyDiffersFromImage(m_page, imagePage());
}

bool TFormStrings::eventFilter(QObject *watched, QEvent *event)
{
    // Finds the box's index by its pointer; events of other watched objects go straight to the
    // base class.
    const auto found = std::find(TextBoxes.begin(), TextBoxes.end(), watched);
    if (found != TextBoxes.end()) {
        const int box = int(found - TextBoxes.begin());
        if (event->type() == QEvent::FocusOut) {
            // Switching to another window or opening the box's own menu
            // does not leave the box.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                LEdit_Exit(box);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Commits before the box itself handles the key; the event is still passed on
            // afterwards.
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                LEdit_Exit(box);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormStrings::LEdit_Exit(int box)
{
    const TextSlot &slot = kTextSlots[box];
    QLineEdit *edit = TextBoxes[box];
    QString text = edit->text();
    // A text equal to what the slot reads back writes nothing, so passing through a box neither
    // sets Modified nor adds an undo step.
    if (QString::fromLatin1(ReadSlot(m_page, slot)) == text)
        return;
    // The box may hold one character more than the slot's width after FormShow. Text and box are
    // both brought back to the width here, so the zero byte has its place again.
    text.truncate(slot.width);
    edit->setMaxLength(slot.width);
    edit->setText(PadText(text, kFixedWidth));
    // Must be taken before StoreFixedText overwrites the slot. It covers the characters and the
    // zero byte: a width of 10 at offset 32 means the 11 bytes 32 to 42.
    const QByteArray before = pageundo::bytes(m_page, slot.offset, slot.width + 1);
    StoreFixedText(m_page, slot, text.toLatin1(), slot.width);
    Modified = true;
    updatePreview();
    // The callback reads the slot again instead of carrying a text, so it suits both undo and
    // redo. It sets Modified because going back changes the page copy too.
    pageundo::pushChange(UndoStack, m_page, slot.offset, before, [this, box] {
        TextBoxes[box]->setText(QString::fromLatin1(ReadSlot(m_page, kTextSlots[box])));
        Modified = true;
        updatePreview();
    }, QStringLiteral("text"));
}

void TFormStrings::ComboBoxUslovChange()
{
    const auto states = ConditionRule(ComboBoxUslov->currentIndex());
    // Without a rule for the index the value boxes keep their present state.
    if (!states)
        return;
    for (int i = 0; i < kValueCount; ++i) {
        // Only the access to the box changes; its text stays and is still part of currentRow.
        LEditC[i]->setEnabled((*states)[i].enabled);
        LEditC[i]->setToolTip((*states)[i].hint);
    }
}

void TFormStrings::ShowProgram(int p)
{
    // Overwrites the controls without storing them, so a caller that wants to keep the row on show
    // has to call storeShownProgram first.
    setRow(RecordToRow(GetProgram(m_page, p)));
    m_rowEdited = false;
    updatePreview();
}

void TFormStrings::setRow(const ProgramRow &row)
{
    // Resets the flag on return, so it covers all the signals raised by the setters below.
    const QScopedValueRollback<bool> showing(m_showingRow, true);
    CheckBoxEnable->setChecked(row.enabled);
    SelectProgram->setCurrentIndex(row.stringIndex);
    ComboBoxIn->setCurrentIndex(row.effectIn);
    ComboBoxOut->setCurrentIndex(row.effectOut);
    UDTrajanje->setPosition(row.duration);
    ComboBoxUslov->setCurrentIndex(row.condition);
    for (int i = 0; i < kValueCount; ++i)
        LEditC[i]->setText(row.values[i]);
    // Called directly because setCurrentIndex emits nothing when the index stays the same, and the
    // boxes would then miss their state.
    ComboBoxUslovChange();
    // The next edit by the operator takes this row as its "before" state.
    m_lastRow = row;
}

ProgramRow TFormStrings::currentRow() const
{
    ProgramRow row;
    row.enabled = CheckBoxEnable->isChecked();
    row.stringIndex = SelectProgram->currentIndex();
    row.effectIn = ComboBoxIn->currentIndex();
    row.effectOut = ComboBoxOut->currentIndex();
    row.duration = UDTrajanje->position();
    row.condition = ComboBoxUslov->currentIndex();
    // The values are passed on as typed; RowToRecord decides whether they can be encoded.
    for (int i = 0; i < kValueCount; ++i)
        row.values[i] = LEditC[i]->text();
    return row;
}

bool TFormStrings::ProgramDiffers(int p) const
{
    // The controls hold only the program on show, so p has to be that program for the answer to
    // mean anything.
    return RowDiffers(currentRow(), GetProgram(m_page, p));
}

bool TFormStrings::StoreProgram(int p)
{
    QString error;
    const auto record = RowToRecord(currentRow(), &error);
    // The page is written only once the whole row could be encoded; a refused row leaves the old
    // record in place and the error is shown.
    if (!record) {
        m_ui.showError(error);
        return false;
    }
    SetProgram(m_page, p, *record);
    return true;
}

bool TFormStrings::storeShownProgram()
{
    const int shown = UDSelectProgram->position() - 1;
    // True means that nothing is left to store, whether the row was equal or has just been
    // written. False means an error was shown, and the callers then stay on this program.
    if (!ProgramDiffers(shown))
        return true;
    if (!StoreProgram(shown))
        return false;
    Modified = true;
    return true;
}

bool TFormStrings::UDSelectProgramChangingEx(int next)
{
    // The position must still be the old one here, as storeShownProgram takes the program to write
    // from it. Returning false refuses the switch and keeps the row on show for correction.
    if (!storeShownProgram())
        return false;
    // The new position is one-based: 3 loads record 2. For a position outside the range no row is
    // loaded.
    if (next >= 1 && next <= kProgramCount)
        ShowProgram(next - 1);
    return true;
}

void TFormStrings::commitFocusedText()
{
    // Does nothing when the focus is on a control other than the text boxes.
    const auto focused = std::find(TextBoxes.begin(), TextBoxes.end(), focusWidget());
    if (focused != TextBoxes.end())
        LEdit_Exit(int(focused - TextBoxes.begin()));
}

bool TFormStrings::hasChanges() const
{
    // An edited row that was set back to its stored values does not count as a change.
    return Modified || (m_rowEdited && ProgramDiffers(UDSelectProgram->position() - 1));
}

void TFormStrings::ButtonCloseClick()
{
    // The box being typed in has not been left when "Close" is worked
    // from the keyboard.
    commitFocusedText();
    // A change made in the program row on show is kept as well; a row the
    // operator did not touch is not rewritten (a cleared page reads back
    // other bytes than it holds).
    if (m_rowEdited && !storeShownProgram())
        return;
    // Decided only now because committing the text and storing the row can both still set
    // Modified.
    if (Modified) {
        // The marker has to be in the copy before done ends the dialog, and an unchanged page does
        // not get it.
        m_page[kChangedMarker] = 255;
        done(QMessageBox::Yes);
    } else {
        done(QMessageBox::No);
    }
}

// Escape and the close box: what the editor shows is either the image's
// page or what "Close" applies, so changes are applied, dropped or kept
// open, never left behind in the copy.
void TFormStrings::reject()
{
    // Comes before the test for changes, so that a text still being typed counts as one. It is
    // then already in the page copy, which is why answering No has to restore the page.
    commitFocusedText();
    if (!hasChanges()) {
        done(QMessageBox::Cancel);
        return;
    }
    switch (m_ui.question(pos() + QPoint(20, 20), applicationTitle(),
                          QStringLiteral("Apply the changes to the image?"))) {
    case UiServices::Answer::Yes:
        // The editor can stay open even after Yes, namely when the program row cannot be encoded.
        ButtonCloseClick();
        break;
    case UiServices::Answer::No:
        resetToImage();
        done(QMessageBox::No);
        break;
    case UiServices::Answer::Cancel:
        break;
    }
}

void TFormStrings::resetToImage()
{
    // imagePage is called twice, so both calls must return the same page, with at least kPageSize
    // bytes behind the pointer. The controls are not refilled here; FormShow does that at the next
    // showing.
    if (imagePage)
        std::copy(imagePage(), imagePage() + kPageSize, m_page.begin());
    // Nothing dropped comes back by redo.
    UndoStack.clear();
    Modified = false;
}
