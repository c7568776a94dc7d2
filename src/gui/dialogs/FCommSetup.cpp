/*
 * Edits a link setup record: FillFrom copies it into the controls and StoreInto reads them back,
 * while the dialog itself changes no record of the caller's. The port list comes from PortSource
 * and is rebuilt at the first fill, at each opening of the list and when the poll timer sees a
 * change; m_ports mirrors its entries by index. Changes to the baud choice or the custom rate pass
 * through updateOkButton, and accept() checks the rate once more. The test button sends a trial
 * copy of the record through TestLink and shows the answer in the dialog.
 */
#include "dialogs/FCommSetup.h"

#include "device/LinkCheck.h"
#include "dialogs/SystemPorts.h"
#include "common/UiServices.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Must be spelled like the entry in kBaudNames, since customChosen recognises the choice by its
// text.
const QString kCustom = QStringLiteral("Custom");
const QString kInvalidCustomBaud = QStringLiteral("Custom baud rate invalid number !");
// Room for a by-id name such as
// /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0.
constexpr int kPortFieldChars = 64;
// RebuildPortList stores an entry's details under this role for PortItemDelegate to read. The
// item's own text stays the bare port name, which is what the field shows and StoreInto stores.
constexpr int kDetailsRole = Qt::UserRole + 1;

// Draws a port's details (device, description, maker, serial number) on a
// second line under its name in the opened list; the field shows the name.
class PortItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The line separator breaks the text inside one item. The base class also measures items
    // through this method, so the row grows to hold the second line.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString details = index.data(kDetailsRole).toString();
        if (!details.isEmpty())
            option->text += QChar(QChar::LineSeparator) + details;
    }
};

// Builds a spin box whose inner edit gets a name of its own. readOnly applies to that edit alone,
// so typing is blocked while the arrows still change the value.
QSpinBox *numberField(QWidget *parent, const char *arrowsName, const char *editName, int minimum, int maximum,
                      bool readOnly)
{
    auto *arrows = new QSpinBox(parent);
    arrows->setObjectName(QLatin1String(arrowsName));
    arrows->setRange(minimum, maximum);
    arrows->setSingleStep(1);
    if (auto *edit = arrows->findChild<QLineEdit *>()) {
        edit->setObjectName(QLatin1String(editName));
        edit->setReadOnly(readOnly);
    }
    return arrows;
}
} // namespace

// The chosen entry is stored as text in setup.Baud and looked up by that text in FillFrom, so
// changing the spelling of an entry loses the match with records stored earlier.
const QStringList TFCommSetup::kBaudNames = {
    QStringLiteral("Custom"), QStringLiteral("110"),    QStringLiteral("300"),    QStringLiteral("600"),
    QStringLiteral("1200"),   QStringLiteral("2400"),   QStringLiteral("4800"),   QStringLiteral("9600"),
    QStringLiteral("14400"),  QStringLiteral("19200"),  QStringLiteral("38400"),  QStringLiteral("56000"),
    QStringLiteral("57600"),  QStringLiteral("115200"), QStringLiteral("128000"), QStringLiteral("256000")};

// The signal goes out before the list opens: a directly connected slot has refilled it by the time
// the base class lays it out and shows it.
void TComComboBox::showPopup()
{
    Q_EMIT dropDown();
    QComboBox::showPopup();
}

TFCommSetup::TFCommSetup(UiServices &ui, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_ui(ui)
{
    setObjectName(QStringLiteral("FCommSetup"));
    setWindowTitle(QStringLiteral("CommSetup"));

    auto *comm = new QGroupBox(QStringLiteral("Comm"), this);
    auto *form = new QFormLayout(comm);

    RadioGroupLocalNet = new QGroupBox(QStringLiteral("Client"), comm);
    RadioGroupLocalNet->setObjectName(QStringLiteral("RadioGroupLocalNet"));
    RadioCOM = new QRadioButton(QStringLiteral("COM"), RadioGroupLocalNet);
    RadioNET = new QRadioButton(QStringLiteral("NET"), RadioGroupLocalNet);
    auto *clientRow = new QHBoxLayout(RadioGroupLocalNet);
    clientRow->addWidget(RadioCOM);
    clientRow->addWidget(RadioNET);
    clientRow->addStretch(1);
    // idClicked comes from the operator's clicks only, not from setChecked. A client set by
    // FillFrom therefore gets its fields enabled in showEvent, through FormShow.
    m_clientGroup = new QButtonGroup(this);
    m_clientGroup->addButton(RadioCOM, 0);
    m_clientGroup->addButton(RadioNET, 1);
    RadioCOM->setChecked(true);
    form->addRow(RadioGroupLocalNet);

    // Editable, so that a port the system does not list (a pseudo-terminal,
    // a device node of one's own) can be typed and kept.
    ComComboBox = new TComComboBox(comm);
    ComComboBox->setObjectName(QStringLiteral("ComComboBox"));
    ComComboBox->setEditable(true);
    // Enter in the field must not add the typed text as an item, or the items would no longer
    // match m_ports index by index.
    ComComboBox->setInsertPolicy(QComboBox::NoInsert);
    // Completing COM1 to COM10 while typing would change the port unseen.
    ComComboBox->setCompleter(nullptr);
    ComComboBox->setItemDelegate(new PortItemDelegate(ComComboBox));
    // The width follows the fixed character count, not the entries, so the dialog does not change
    // size as ports come and go.
    ComComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComComboBox->setMinimumContentsLength(kPortFieldChars);
    form->addRow(QStringLiteral("COM Port"), ComComboBox);

    LabelEditHost = new QLineEdit(QStringLiteral("localhost"), comm);
    LabelEditHost->setObjectName(QStringLiteral("LabelEditHost"));
    form->addRow(QStringLiteral("TCP Host"), LabelEditHost);
    LabeledEditPort = new QLineEdit(QStringLiteral("9099"), comm);
    LabeledEditPort->setObjectName(QStringLiteral("LabeledEditPort"));
    form->addRow(QStringLiteral("TCP Port"), LabeledEditPort);

    // The ranges of the three number fields fit the types StoreInto casts to: at most 100 for the
    // 8-bit address and retry count, at most 5000 for the 16-bit timeout.
    UDAddr = numberField(comm, "UDAddr", "LEditAddr", 1, 100, true);
    UDAddr->setValue(1);
    form->addRow(QStringLiteral("Address"), UDAddr);

    ComComboBoxBaud = new QComboBox(comm);
    ComComboBoxBaud->setObjectName(QStringLiteral("ComComboBoxBaud"));
    ComComboBoxBaud->addItems(kBaudNames);
    ComComboBoxBaud->setCurrentText(QStringLiteral("57600"));
    form->addRow(QStringLiteral("Baud rate"), ComComboBoxBaud);

    LEditCustomBR = new QLineEdit(QStringLiteral("57600"), comm);
    LEditCustomBR->setObjectName(QStringLiteral("LEditCustomBR"));
    LEditCustomBR->installEventFilter(this);
    form->addRow(QStringLiteral("Cust Baud"), LEditCustomBR);

    UDTimeOut = numberField(comm, "UDTimeOut", "LEditTimeOut", 1, 5000, false);
    UDTimeOut->setValue(100);
    form->addRow(QStringLiteral("TimeOut"), UDTimeOut);
    UDRet = numberField(comm, "UDRet", "LEditRet", 1, 100, false);
    UDRet->setValue(1);
    form->addRow(QStringLiteral("Retrying"), UDRet);

    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonTest = new QPushButton(QStringLiteral("&Test"), this);
    ButtonTest->setObjectName(QStringLiteral("ButtonTest"));
    // An auto-default button takes over Enter while it has the focus; without this, Enter on Test
    // would run the check instead of confirming.
    ButtonTest->setAutoDefault(false);
    ButtonTest->setToolTip(QStringLiteral("Looks for the display once with the values shown here"));
    LabelTestResult = new QLabel(this);
    LabelTestResult->setObjectName(QStringLiteral("LabelTestResult"));
    LabelTestResult->setWordWrap(true);
    LabelTestResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonTest);
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(comm);
    layout->addWidget(LabelTestResult);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The signals are connected after all controls exist and hold their first values. Earlier,
    // choosing 57600 above would have run ComComboBoxBaudChange while LEditCustomBR and ButtonOK
    // were still null.
    connect(ButtonOK, &QPushButton::clicked, this, &TFCommSetup::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFCommSetup::reject);
    connect(m_clientGroup, &QButtonGroup::idClicked, this, &TFCommSetup::RadioGroupLocalNetClick);
    connect(ComComboBox, &TComComboBox::dropDown, this, &TFCommSetup::ComComboBoxDropDown);
    connect(ComComboBoxBaud, &QComboBox::currentIndexChanged, this, &TFCommSetup::ComComboBoxBaudChange);
    connect(LEditCustomBR, &QLineEdit::textChanged, this, &TFCommSetup::updateOkButton);
    connect(ButtonTest, &QPushButton::clicked, this, &TFCommSetup::ButtonTestClick);

    // Both functions are called without a test for emptiness, so a replacement must be callable:
    // calling an empty std::function throws.
    PortSource = systemPorts;
    TestLink = [](const TCommSetup &setup) { return checkLink(setup).text; };
    // Plugging an adapter in or out shows in the list while the dialog is
    // open: a cheap look at the system's ports every second.
    m_portPoll = new QTimer(this);
    m_portPoll->setInterval(kPortPollMs);
    connect(m_portPoll, &QTimer::timeout, this, &TFCommSetup::PollPorts);
}

// Surrounding blanks are dropped and the whole rest must be a decimal number that fits: " 57600 "
// gives 57600, while an empty text, "57600.5" and "99999999999" fail. On failure value is left
// untouched, which StoreInto relies on.
bool TFCommSetup::ParseCustomBaud(const QString &text, int32_t &value)
{
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok, 10);
    if (ok)
        value = parsed;
    return ok;
}

// Asking the system for its ports takes a while (it walks the device
// tree): done when the dialog is first filled, not at every start.
void TFCommSetup::ensurePortList()
{
    // RebuildPortList sets the flag, so a list handed in earlier counts as built, even an empty
    // one.
    if (!m_portListBuilt)
        RebuildPortList(PortSource());
}

void TFCommSetup::FillFrom(const TCommSetup &setup)
{
    ensurePortList();
    m_filledFrom = setup;
    LabelTestResult->clear();
    (setup.Type >= 1 ? RadioNET : RadioCOM)->setChecked(true);
    // The index found in m_ports serves directly as the item index, because RebuildPortList adds
    // one item per entry in the same order. ensurePortList must therefore have run before.
    const int port = ports::findEntry(m_ports, setup.COMPort);
    if (port >= 0)
        ComComboBox->setCurrentIndex(port);
    else
        ComComboBox->setEditText(setup.COMPort);
    const int baud = ComComboBoxBaud->findText(setup.Baud, Qt::MatchFixedString);
    if (baud >= 0)
        ComComboBoxBaud->setCurrentIndex(baud);
    LabelEditHost->setText(setup.TCPHost);
    LabeledEditPort->setText(setup.TCPPort);
    LEditCustomBR->setText(QString::number(setup.CustomBaud));
    UDAddr->setValue(setup.Address);
    UDTimeOut->setValue(setup.TimeOut);
    UDRet->setValue(setup.Retrying);
}

void TFCommSetup::StoreInto(TCommSetup &setup)
{
    // Takes over numbers still being typed, so that value() below returns what the operator
    // entered.
    for (QSpinBox *field : {UDAddr, UDTimeOut, UDRet})
        field->interpretText();
    setup.Type = RadioNET->isChecked() ? 1 : 0;
    // The field's text counts, not the selected item, so a typed port that is in no list is stored
    // as well.
    setup.COMPort = ComComboBox->currentText().trimmed();
    setup.TCPHost = LabelEditHost->text();
    setup.TCPPort = LabeledEditPort->text();
    setup.Address = uint8_t(UDAddr->value());
    setup.Baud = ComComboBoxBaud->currentText();
    // A text that is no number can only be left over from a choice other
    // than "Custom", where it is not used: the stored rate stays.
    int32_t customBaud = 0;
    if (ParseCustomBaud(LEditCustomBR->text(), customBaud))
        setup.CustomBaud = customBaud;
    setup.TimeOut = uint16_t(UDTimeOut->value());
    setup.Retrying = uint8_t(UDRet->value());
}

bool TFCommSetup::customChosen() const
{
    return ComComboBoxBaud->currentText() == kCustom;
}

// Only greys out what the chosen client does not use. The contents stay, and StoreInto stores them
// for both clients, so switching back and forth loses nothing.
void TFCommSetup::FormShow()
{
    const bool serial = RadioCOM->isChecked();
    ComComboBox->setEnabled(serial);
    LabelEditHost->setEnabled(!serial);
    LabeledEditPort->setEnabled(!serial);
    LEditCustomBR->setEnabled(serial && customChosen());
}

void TFCommSetup::RadioGroupLocalNetClick()
{
    FormShow();
}

// The same custom text can begin or cease to matter here: with "abc" in the field, OK is enabled
// at 9600 and greyed once "Custom" is chosen.
void TFCommSetup::ComComboBoxBaudChange()
{
    LEditCustomBR->setEnabled(customChosen());
    updateOkButton();
}

bool TFCommSetup::customBaudValid() const
{
    int32_t value = 0;
    return !customChosen() || ParseCustomBaud(LEditCustomBR->text(), value);
}

// OK follows the values as they stand now: a custom rate that is no number
// blocks it only while "Custom" is chosen, and the tooltip says why.
void TFCommSetup::updateOkButton()
{
    const bool valid = customBaudValid();
    ButtonOK->setEnabled(valid);
    ButtonOK->setToolTip(valid ? QString()
                               : QStringLiteral("The custom baud rate is not a whole number: correct it or "
                                                "choose a standard rate."));
}

void TFCommSetup::ComComboBoxDropDown()
{
    RebuildPortList(PortSource());
}

void TFCommSetup::RebuildPortList(const QList<PortEntry> &sortedPorts)
{
    m_portListBuilt = true;
    m_ports = sortedPorts;
    // Read before clear(), which empties the field as well.
    const QString remembered = ComComboBox->currentText();
    ComComboBox->clear();
    for (const PortEntry &port : sortedPorts) {
        const QString details = ports::entryDetails(port);
        ComComboBox->addItem(ports::entryName(port));
        ComComboBox->setItemData(ComComboBox->count() - 1, details, kDetailsRole);
        ComComboBox->setItemData(ComComboBox->count() - 1, details, Qt::ToolTipRole);
    }
    const int same = ComComboBox->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Adding the first item to an empty box selects it, so the selection has to be set again. With
    // no match, -1 clears the field and the old text is put back after that: an unplugged
    // /dev/ttyUSB0 stays as typed text instead of turning into the first port listed.
    ComComboBox->setCurrentIndex(same);
    if (same < 0)
        ComComboBox->setEditText(remembered);
}

void TFCommSetup::PollPorts()
{
    // An open list is rebuilt when it is opened again.
    if (ComComboBox->view()->isVisible())
        return;
    const QList<PortEntry> now = PortSource();
    // Rebuilding only on a difference leaves the field alone while the operator types; a rebuild
    // sets its text anew and moves the cursor.
    if (now != m_ports)
        RebuildPortList(now);
}

void TFCommSetup::ButtonTestClick()
{
    // Starts from the filled record, so the fields without a control keep their values. A custom
    // text that is no number likewise leaves that record's rate in the trial.
    TCommSetup trial = m_filledFrom;
    StoreInto(trial);
    ButtonTest->setEnabled(false);
    LabelTestResult->setText(QStringLiteral("Looking for the display…"));
    // The check holds up the event loop until it returns, so the message has to be painted now,
    // not at the next update.
    LabelTestResult->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString found = TestLink(trial);
    // Override cursors stack, so each one set needs its own restore.
    QApplication::restoreOverrideCursor();
    LabelTestResult->setText(found);
    ButtonTest->setEnabled(true);
}

void TFCommSetup::LEditCustomBRExit()
{
    updateOkButton();
    if (customBaudValid())
        return;
    m_ui.showErrorAt(pos() + QPoint(20, 20), QStringLiteral("Confirmation"), kInvalidCustomBaud);
}

void TFCommSetup::accept()
{
    // Enter in the custom field confirms without leaving it: check first.
    if (!customBaudValid()) {
        // Shows the reason and returns without the base call, so the dialog stays open with its
        // contents.
        LEditCustomBRExit();
        return;
    }
    QDialog::accept();
}

// Enabling and the OK state are worked out anew at every showing, since the controls may have been
// filled while the dialog was hidden.
void TFCommSetup::showEvent(QShowEvent *event)
{
    ensurePortList();
    FormShow();
    updateOkButton();
    m_portPoll->start();
    QDialog::showEvent(event);
}

void TFCommSetup::hideEvent(QHideEvent *event)
{
    // The dialog lives on while hidden; without this the ports would still be asked for every
    // second.
    m_portPoll->stop();
    QDialog::hideEvent(event);
}

// Treats the loss of focus in the custom field as the end of its editing. A message box opened by
// LEditCustomBRExit takes the focus by activating another window, a reason left out here, so it
// does not set off a second box.
bool TFCommSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == LEditCustomBR && event->type() == QEvent::FocusOut) {
        // Switching to another application or opening a menu is no exit.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            LEditCustomBRExit();
    }
    // The event is passed on, so the field still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

// A serial setup gives, for example, "Setup COM: COM3 address unit:1 baud:57600 timeout:100
// retrying:1"; a server setup has host:port in place of COM3. With a custom rate, the baud part
// shows the word "Custom".
QString commSetupLine(const TCommSetup &setup)
{
    const QString where = setup.isCommServer() ? setup.TCPHost + QLatin1Char(':') + setup.TCPPort : setup.COMPort;
    return QStringLiteral("Setup COM: ") + where + QStringLiteral(" address unit:") + QString::number(setup.Address)
           + QStringLiteral(" baud:") + setup.Baud + QStringLiteral(" timeout:") + QString::number(setup.TimeOut)
           + QStringLiteral(" retrying:") + QString::number(setup.Retrying);
}
