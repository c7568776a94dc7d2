/*
 * Edits the texts and programs of one page copy through text boxes and a single program row.
 * FormShow fills the controls from m_page; LEdit_Exit writes a text back, and storeShownProgram
 * writes the row back before another program is shown or the form is closed by its button. Both
 * compare with the page first, so Modified is set only by a real difference. The program in the
 * row is the one at UDSelectProgram's position, which counts from 1 while the page functions count
 * from 0.
 */
#include "editors/FormStrings.h"

#include "editors/Latin1Validator.h"
#include "editors/LinkedUpDown.h"
#include "ui/UiServices.h"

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

QComboBox *addCombo(const char *name, const QString &placeholder, const QStringList &items, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setPlaceholderText(placeholder);
    combo->addItems(items);
    // With no item chosen the placeholder text is shown.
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
    setFixedSize(kFormWidth, kFormHeight);
    // The text boxes come first because the program row takes its left edge from the width of
    // TextBoxes[0].
    buildTextBoxes();
    buildProgramRow();

    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonClose->setGeometry(kFormWidth - 75 - kMargin, kFormHeight - 25 - kMargin, 75, 25);
    // Enter in a text box commits the text; it must not close the editor.
    ButtonClose->setAutoDefault(false);
    connect(ButtonClose, &QPushButton::clicked, this, &TFormStrings::ButtonCloseClick);
}

void TFormStrings::buildTextBoxes()
{
    // Fixed-pitch characters make the blanks that pad a text visible.
    const QFont boxFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const int charWidth = QFontMetrics(boxFont).horizontalAdvance(QLatin1Char('W'));
    for (int i = 0; i < kTextCount; ++i) {
        const TextSlot &slot = kTextSlots[i];
        auto *box = new QLineEdit(this);
        box->setObjectName(QLatin1String(slot.name));
        box->setFont(boxFont);
        box->setMaxLength(slot.width);
        // One character more than the slot width is allowed for, since FormShow may have to show a
        // text that is one longer.
        box->setGeometry(kMargin + kLabelWidth + 4, kMargin + kRowPitch * i, charWidth * (slot.width + 1) + 12,
                         kBoxHeight);
        auto *validator = new Latin1Validator(box);
        connect(validator, &Latin1Validator::refused, box, [box] {
            QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), Latin1Validator::hint(), box);
        });
        box->setValidator(validator);
        // The filter sees focus loss and Enter before the box does, which is how a text gets
        // committed.
        box->installEventFilter(this);
        // The label's object name is "Label" followed by the slot name without its first five
        // characters.
        auto *label = addLabel(QLatin1String(slot.label), this, QRect(kMargin, kMargin + kRowPitch * i, kLabelWidth, kBoxHeight),
                               QStringLiteral("Label") + QLatin1String(slot.name).mid(5));
        label->setBuddy(box);
        TextBoxes[i] = box;
    }
}

void TFormStrings::buildProgramRow()
{
    const int left = TextBoxes[0]->geometry().right() + 12;
    GroupBoxProgram = new QGroupBox(QStringLiteral("Select Program"), this);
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
    // Set before onChangingEx is assigned, so this cannot reach the handler while the other
    // controls of the row are still null.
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
    // An empty text is accepted too, and three digits can go up to 999; the range of 0 to 255
    // belongs to the up-down.
    LEditTrajanje->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), LEditTrajanje));
    UDTrajanje = new TLinkedUpDown(box);
    UDTrajanje->setObjectName(QStringLiteral("UDTrajanje"));
    UDTrajanje->setRange(0, 255);
    UDTrajanje->setAssociate(LEditTrajanje);
    place(LEditTrajanje, 36, QStringLiteral("Duration"), QStringLiteral("LabelTrajanje"), UDTrajanje);

    ComboBoxUslov = addCombo("ComboBoxUslov", QStringLiteral("Condition"), ConditionItems(), box);
    place(ComboBoxUslov, 88, QStringLiteral("Condition"), QStringLiteral("LabelUslov"));
    // Connected after addCombo has set the index, so the handler does not run before the value
    // boxes below exist.
    connect(ComboBoxUslov, &QComboBox::currentIndexChanged, this, &TFormStrings::ComboBoxUslovChange);

    for (int i = 0; i < kValueCount; ++i) {
        auto *edit = new QLineEdit(QStringLiteral("0"), box);
        edit->setObjectName(QStringLiteral("LEditC%1").arg(i + 1));
        // Stays disabled until ComboBoxUslovChange applies the rule of a chosen condition.
        edit->setEnabled(false);
        place(edit, 40, QStringLiteral("Cond %1").arg(i + 1), QStringLiteral("LabelC%1").arg(i + 1));
        LEditC[i] = edit;
    }
}

void TFormStrings::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TFormStrings::FormShow()
{
    for (int i = 0; i < kTextCount; ++i) {
        const QString text = QString::fromLatin1(ReadSlot(m_page, kTextSlots[i]));
        // A slot without its zero byte shows one character more than it holds.
        TextBoxes[i]->setMaxLength(std::max(kTextSlots[i].width, int(text.size())));
        TextBoxes[i]->setText(text);
    }
    // The up-down keeps its position between showings, so the program shown last comes up again.
    ShowProgram(UDSelectProgram->position() - 1);
    // Each showing counts only its own changes.
    Modified = false;
}

bool TFormStrings::eventFilter(QObject *watched, QEvent *event)
{
    // A watched object that is not a text box gives end() and goes straight to the base class.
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
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                LEdit_Exit(box);
        }
    }
    // The event is passed on even after a commit, so the box still handles its focus and keys as
    // usual.
    return QDialog::eventFilter(watched, event);
}

void TFormStrings::LEdit_Exit(int box)
{
    const TextSlot &slot = kTextSlots[box];
    QLineEdit *edit = TextBoxes[box];
    QString text = edit->text();
    // Leaving a box without typing must change neither the page nor Modified.
    if (QString::fromLatin1(ReadSlot(m_page, slot)) == text)
        return;
    // Takes off the extra character that FormShow may have let in, so the stored text fits the
    // slot; the limit then returns to the slot width for further typing.
    text.truncate(slot.width);
    edit->setMaxLength(slot.width);
    edit->setText(PadText(text, kFixedWidth));
    StoreFixedText(m_page, slot, text.toLatin1(), slot.width);
    Modified = true;
}

void TFormStrings::ComboBoxUslovChange()
{
    // A condition without a rule gives no states, and the value boxes then keep their present
    // setting.
    const auto states = ConditionRule(ComboBoxUslov->currentIndex());
    if (!states)
        return;
    for (int i = 0; i < kValueCount; ++i) {
        LEditC[i]->setEnabled((*states)[i].enabled);
        LEditC[i]->setToolTip((*states)[i].hint);
    }
}

void TFormStrings::ShowProgram(int p)
{
    const ProgramRow row = RecordToRow(GetProgram(m_page, p));
    CheckBoxEnable->setChecked(row.enabled);
    SelectProgram->setCurrentIndex(row.stringIndex);
    ComboBoxIn->setCurrentIndex(row.effectIn);
    ComboBoxOut->setCurrentIndex(row.effectOut);
    UDTrajanje->setPosition(row.duration);
    ComboBoxUslov->setCurrentIndex(row.condition);
    for (int i = 0; i < kValueCount; ++i)
        LEditC[i]->setText(row.values[i]);
    // The combo box signals only a changed index. Going from one program to another with the same
    // condition sends nothing, so the rule is applied here directly.
    ComboBoxUslovChange();
}

ProgramRow TFormStrings::currentRow() const
{
    ProgramRow row;
    row.enabled = CheckBoxEnable->isChecked();
    // A combo box with nothing chosen gives -1, which goes into the row as it is.
    row.stringIndex = SelectProgram->currentIndex();
    row.effectIn = ComboBoxIn->currentIndex();
    row.effectOut = ComboBoxOut->currentIndex();
    // The duration comes from the up-down's position, not from the text beside it.
    row.duration = UDTrajanje->position();
    row.condition = ComboBoxUslov->currentIndex();
    for (int i = 0; i < kValueCount; ++i)
        row.values[i] = LEditC[i]->text();
    return row;
}

bool TFormStrings::ProgramDiffers(int p) const
{
    return RowDiffers(currentRow(), GetProgram(m_page, p));
}

bool TFormStrings::StoreProgram(int p)
{
    QString error;
    // The whole row is converted before the page is touched, so one bad value keeps all of the old
    // record. Modified is left to storeShownProgram.
    const auto record = RowToRecord(currentRow(), &error);
    if (!record) {
        m_ui.showError(error);
        return false;
    }
    SetProgram(m_page, p, *record);
    return true;
}

bool TFormStrings::storeShownProgram()
{
    // Relies on position() still giving the old number while onChangingEx runs. On a step from
    // program 3 to 4, shown is 2 and the row is stored there, while next is already 4.
    const int shown = UDSelectProgram->position() - 1;
    if (!ProgramDiffers(shown))
        return true;
    if (!StoreProgram(shown))
        return false;
    Modified = true;
    return true;
}

bool TFormStrings::UDSelectProgramChangingEx(int next)
{
    // This must come before ShowProgram, which overwrites the row. Returning false keeps the
    // up-down on the program whose value was refused, so the operator can correct it.
    if (!storeShownProgram())
        return false;
    if (next >= 1 && next <= kProgramCount)
        ShowProgram(next - 1);
    return true;
}

void TFormStrings::ButtonCloseClick()
{
    // The box being typed in has not been left when "Close" is worked
    // from the keyboard.
    const auto focused = std::find(TextBoxes.begin(), TextBoxes.end(), focusWidget());
    if (focused != TextBoxes.end())
        LEdit_Exit(int(focused - TextBoxes.begin()));
    // The program on show is kept as well, so closing never drops a change
    // made in the program row.
    if (!storeShownProgram())
        return;
    if (Modified) {
        // Runs after both commits, so the marker is written for a change made by the closing click
        // itself as well.
        m_page[kChangedMarker] = 255;
        done(QMessageBox::Yes);
    } else {
        done(QMessageBox::No);
    }
}

void TFormStrings::reject()
{
    // Replaces the dialog's usual rejected code. Commits already made remain in m_page, and only
    // this result tells the caller not to apply them.
    done(QMessageBox::Cancel);
}
