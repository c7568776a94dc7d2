/*
 * Lets the user edit the link settings in a dialog and formats them as one line of text. FillFrom
 * copies a TCommSetup into the fields and StoreInto copies the fields back, so the dialog changes
 * a record only in StoreInto. The port list is read from the system on the first fill or show and
 * again whenever its drop-down opens. FormShow enables the fields that belong to the chosen
 * client. A custom baud rate is checked on leaving its field and again on accept, which keeps the
 * dialog open if the text is no number.
 */
#include "ui/FCommSetup.h"

#include "ui/UiServices.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString kCustom = QStringLiteral("Custom");

// The read-only flag goes to the spin box's inner line edit, not to the spin box: typing is
// refused while the arrows still step the value.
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

// The entry "Custom" must stay spelled as in kCustom, since customChosen compares texts. The
// dialog finds a rate by its text, so the order here is only the order shown.
const QStringList TFCommSetup::kBaudNames = {
    QStringLiteral("Custom"), QStringLiteral("110"),    QStringLiteral("300"),    QStringLiteral("600"),
    QStringLiteral("1200"),   QStringLiteral("2400"),   QStringLiteral("4800"),   QStringLiteral("9600"),
    QStringLiteral("14400"),  QStringLiteral("19200"),  QStringLiteral("38400"),  QStringLiteral("56000"),
    QStringLiteral("57600"),  QStringLiteral("115200"), QStringLiteral("128000"), QStringLiteral("256000")};

void TComComboBox::showPopup()
{
    // Emitted before the base class opens the popup: the connected slot rebuilds the list within
    // this call, so the popup already shows the new ports.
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
    ComComboBox->setInsertPolicy(QComboBox::NoInsert);
    // Completing COM1 to COM10 while typing would change the port unseen.
    ComComboBox->setCompleter(nullptr);
    form->addRow(QStringLiteral("COM Port"), ComComboBox);

    LabelEditHost = new QLineEdit(QStringLiteral("localhost"), comm);
    LabelEditHost->setObjectName(QStringLiteral("LabelEditHost"));
    form->addRow(QStringLiteral("TCP Host"), LabelEditHost);
    LabeledEditPort = new QLineEdit(QStringLiteral("9099"), comm);
    LabeledEditPort->setObjectName(QStringLiteral("LabeledEditPort"));
    form->addRow(QStringLiteral("TCP Port"), LabeledEditPort);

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
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(comm);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ButtonOK, &QPushButton::clicked, this, &TFCommSetup::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFCommSetup::reject);
    // idClicked comes from the user's clicks, not from setChecked, so a client set by FillFrom
    // takes effect through FormShow in showEvent.
    connect(m_clientGroup, &QButtonGroup::idClicked, this, &TFCommSetup::RadioGroupLocalNetClick);
    connect(ComComboBox, &TComComboBox::dropDown, this, &TFCommSetup::ComComboBoxDropDown);
    connect(ComComboBoxBaud, &QComboBox::currentIndexChanged, this, &TFCommSetup::ComComboBoxBaudChange);
}

// Compares as text, ignoring case, so the resulting order is COM1, COM10, COM2. The stable sort
// leaves names that differ only in case in the order they came.
QStringList TFCommSetup::SortedPortNames(QStringList names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

QStringList TFCommSetup::SystemPortNames()
{
    QStringList names;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        names << port.portName();
    return SortedPortNames(names);
}

// Accepts one decimal number with blanks around it: " 9600 " gives 9600, while an empty text,
// "9600x" or 3000000000, too large for an int, gives false. On false, value is left as it was.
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
    if (m_portListBuilt)
        return;
    ComComboBox->addItems(SystemPortNames());
    m_portListBuilt = true;
}

void TFCommSetup::FillFrom(const TCommSetup &setup)
{
    // Comes first, because adding items to an empty combo box selects the first of them: a fill at
    // show time would replace the port set below.
    ensurePortList();
    (setup.Type >= 1 ? RadioNET : RadioCOM)->setChecked(true);
    // MatchFixedString ignores case, so a stored "com3" selects a listed "COM3". A port that is
    // not listed is kept as edited text.
    const int port = ComComboBox->findText(setup.COMPort, Qt::MatchFixedString);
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
    // setValue clamps to the field's range: a stored timeout of 6000 shows as 5000, and StoreInto
    // would then write 5000.
    UDTimeOut->setValue(setup.TimeOut);
    UDRet->setValue(setup.Retrying);
}

void TFCommSetup::StoreInto(TCommSetup &setup)
{
    for (QSpinBox *field : {UDAddr, UDTimeOut, UDRet})
        field->interpretText();
    setup.Type = RadioNET->isChecked() ? 1 : 0;
    setup.COMPort = ComComboBox->currentText().trimmed();
    setup.TCPHost = LabelEditHost->text();
    setup.TCPPort = LabeledEditPort->text();
    // The spin box ranges make the narrowing casts exact: at most 100 for the uint8_t fields and
    // 5000 for the uint16_t one.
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

// Sets all four enabled states from the radio buttons and the baud choice alone, so it can be
// called again at any time. The custom rate needs both COM and "Custom".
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

void TFCommSetup::ComComboBoxBaudChange()
{
    LEditCustomBR->setEnabled(customChosen());
}

void TFCommSetup::ComComboBoxDropDown()
{
    RebuildPortList(SystemPortNames());
}

// Refills the list without losing the port in the field. clear() empties the text and addItems
// selects the first entry, so the text is saved before and restored after: with "/dev/pts/3" typed
// and ttyS0 listed first, the field becomes "ttyS0", is emptied by index -1 and gets "/dev/pts/3"
// back.
void TFCommSetup::RebuildPortList(const QStringList &sortedNames)
{
    // Keeps a later ensurePortList from adding the names a second time.
    m_portListBuilt = true;
    const QString remembered = ComComboBox->currentText();
    ComComboBox->clear();
    ComComboBox->addItems(sortedNames);
    const int same = sortedNames.indexOf(remembered);
    ComComboBox->setCurrentIndex(same);
    if (same < 0)
        ComComboBox->setEditText(remembered);
}

// Runs when the custom field is left and from accept. A text that is no number disables OK until
// this check runs again and finds a valid one; with a listed rate chosen nothing is checked.
void TFCommSetup::LEditCustomBRExit()
{
    if (!customChosen())
        return;
    int32_t value = 0;
    if (ParseCustomBaud(LEditCustomBR->text(), value)) {
        ButtonOK->setEnabled(true);
        return;
    }
    m_ui.showErrorAt(pos() + QPoint(20, 20), QStringLiteral("Confirmation"),
                     QStringLiteral("Custom baud rate invalid number !"));
    ButtonOK->setEnabled(false);
}

void TFCommSetup::accept()
{
    // Enter in the custom field confirms without leaving it: check first.
    int32_t value = 0;
    if (customChosen() && !ParseCustomBaud(LEditCustomBR->text(), value)) {
        // Shows the message and disables OK; returning before the base accept keeps the dialog
        // open.
        LEditCustomBRExit();
        return;
    }
    QDialog::accept();
}

void TFCommSetup::showEvent(QShowEvent *event)
{
    ensurePortList();
    FormShow();
    QDialog::showEvent(event);
}

bool TFCommSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == LEditCustomBR && event->type() == QEvent::FocusOut) {
        // Switching to another application or opening a menu is no exit.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            LEditCustomBRExit();
    }
    return QDialog::eventFilter(watched, event);
}

// A serial link gives, for instance, "Setup COM: COM3 address unit:1 baud:57600 timeout:100
// retrying:1"; with a comm server, host and port such as localhost:9099 take the place of COM3. A
// custom rate shows as the word "Custom", as StoreInto puts the list's text into Baud.
QString commSetupLine(const TCommSetup &setup)
{
    const QString where = setup.isCommServer() ? setup.TCPHost + QLatin1Char(':') + setup.TCPPort : setup.COMPort;
    return QStringLiteral("Setup COM: ") + where + QStringLiteral(" address unit:") + QString::number(setup.Address)
           + QStringLiteral(" baud:") + setup.Baud + QStringLiteral(" timeout:") + QString::number(setup.TimeOut)
           + QStringLiteral(" retrying:") + QString::number(setup.Retrying);
}
