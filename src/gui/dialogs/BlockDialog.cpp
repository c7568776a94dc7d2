/*
 * Lets the operator pick a run of pages and accepts it only when it lies inside the image. Preset
 * fills the controls before a command, and Start() and Count() give the answer after OK. Limits
 * act in two stages: the arrows stop at the step maximum and adjust the other fields, while a
 * typed number may lie outside the image until Button1Click tests it with RangeError.
 */
#include "dialogs/BlockDialog.h"

#include "link/FrameTypes.h"
#include "common/UiServices.h"

#include <QLabel>
#include <QPushButton>

namespace {
// The hints give the image's page range; the edits take any number up to
// 4095, and the dialog refuses what lies outside the image when OK is
// pressed, with a message that says why.
constexpr int kEditMaximum = 4095;

UpDownEdit *addEdit(QWidget *parent, const char *name, const QString &label, const QString &hint,
                    int minimum, int maximum, int left)
{
    auto *edit = new UpDownEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setRange(minimum, maximum);
    edit->setStepMaximum(maximum);
    edit->setToolTip(hint);
    edit->setGeometry(left, 24, 60, 22);
    auto *caption = new QLabel(label, parent);
    caption->setBuddy(edit);
    caption->setGeometry(left, 6, 70, 16);
    return edit;
}
} // namespace

// The step maximum bounds the result even when a larger number was typed: with a step maximum of
// 31, one step down from 500 gives 31, not 499. The signal comes after setValue, so a connected
// slot reads the new value.
void UpDownEdit::stepBy(int steps)
{
    setValue(qBound(minimum(), value() + steps * singleStep(), qMin(maximum(), m_stepMaximum)));
    Q_EMIT arrowsClicked();
}

QAbstractSpinBox::StepEnabled UpDownEdit::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (isReadOnly() || !isEnabled())
        return enabled;
    if (value() > minimum())
        enabled |= StepDownEnabled;
    if (value() < qMin(maximum(), m_stepMaximum))
        enabled |= StepUpEnabled;
    return enabled;
}

TFBlock::TFBlock(UiServices &ui, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_ui(ui)
{
    setObjectName(QStringLiteral("FBlock"));
    setWindowTitle(QStringLiteral("BlockSetup"));
    setFixedSize(218, 119);

    LEStart = addEdit(this, "LEStart", QStringLiteral("Start"), QStringLiteral("0 - 31"), 0, kEditMaximum, 8);
    // addEdit let the arrows run to 4095; here they stop at the last page, which keeps the Count
    // limit set in UDStartClick at 1 or more.
    LEStart->setStepMaximum(kPageCount - 1);
    LECount = addEdit(this, "LECount", QStringLiteral("Count"), QStringLiteral("1 - 32"), 1, kEditMaximum + 1, 76);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(8, 84, 75, 25);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(90, 84, 75, 25);
    LETStart = addEdit(this, "LETStart", QStringLiteral("Target Start"), QStringLiteral("0 - 31"), 0,
                       kEditMaximum, 144);
    LETStart->setEnabled(false);
    // Tab order follows creation unless set, which would put Target Start after the buttons.
    setTabOrder(LEStart, LECount);
    setTabOrder(LECount, LETStart);
    setTabOrder(LETStart, Button1);
    setTabOrder(Button1, Button2);

    connect(LEStart, &UpDownEdit::arrowsClicked, this, &TFBlock::UDStartClick);
    connect(Button1, &QPushButton::clicked, this, &TFBlock::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFBlock::Preset(int firstPage, int pageCount)
{
    LEStart->setValue(firstPage);
    LECount->setValue(pageCount);
    LETStart->setValue(firstPage);
    LETStart->setEnabled(false);
}

int TFBlock::Start() const
{
    return LEStart->value();
}

int TFBlock::Count() const
{
    return LECount->value();
}

// Start is tested first, so the second message can offer at least one page: with 32 pages, Start
// 30 and Count 3 reach 33, and the text allows 1 to 2.
QString TFBlock::RangeError(int start, int count)
{
    if (start < 0 || start >= kPageCount)
        return QStringLiteral("Start must be a page from 0 to %1.").arg(kPageCount - 1);
    if (count < 1 || start + count > kPageCount)
        return QStringLiteral("With Start %1, Count must be from 1 to %2.").arg(start).arg(kPageCount - start);
    return QString();
}

void TFBlock::UDStartClick()
{
    // Lowering the maximum also cuts the value: with 32 pages, Start 30 leaves a maximum of 2, so
    // a Count of 5 becomes 2.
    LECount->setMaximum(kPageCount - Start());
    LECount->setStepMaximum(kPageCount - Start());
    LETStart->setValue(Start());
}

void TFBlock::Button1Click()
{
    // Settles text still being edited into a value before the range is read.
    LEStart->interpretText();
    LECount->interpretText();
    const QString error = RangeError(Start(), Count());
    if (!error.isEmpty()) {
        m_ui.showErrorAt(pos() + QPoint(20, 20), windowTitle(), error);
        return;
    }
    accept();
}
