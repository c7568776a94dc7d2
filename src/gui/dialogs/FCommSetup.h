#pragma once

#include "settings/Settings.h"
#include "link/PortList.h"

#include <QComboBox>
#include <QDialog>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class UiServices;

// The port list: tells when the operator opens it, so that it can be
// filled with the ports present at that moment.
class TComComboBox : public QComboBox {
    Q_OBJECT

public:
    using QComboBox::QComboBox;
    void showPopup() override;

Q_SIGNALS:
    void dropDown();
};

// The link setup dialog: how the tool reaches the device and the link
// parameters. Created once and reused; its controls keep their contents
// between openings.
class TFCommSetup : public QDialog {
    Q_OBJECT

public:
    static const QStringList kBaudNames;

    TFCommSetup(UiServices &ui, QWidget *parent = nullptr);

    // Fills the controls from the record; a port or baud name the lists do
    // not hold is kept as it stands (the port as typed text).
    void FillFrom(const TCommSetup &setup);
    // Stores the controls into the record in the order Type, COMPort,
    // TCPHost, TCPPort, Address, Baud, CustomBaud, TimeOut, Retrying.
    void StoreInto(TCommSetup &setup);

    // Fills the port list with the given ports (sorted), keeping the entry
    // of the text shown before when a port of that name is still there, and
    // the text itself otherwise. Each entry shows the port's details under
    // its name.
    void RebuildPortList(const QList<PortEntry> &sortedPorts);
    const QList<PortEntry> &ListedPorts() const { return m_ports; }
    // Asks the system for its ports and rebuilds the list when they changed
    // (an adapter plugged in or out); run every kPortPollMs while shown.
    void PollPorts();
    static constexpr int kPortPollMs = 1000;
    // The ports the dialog asks for; the system's unless replaced.
    std::function<QList<PortEntry>()> PortSource;

    // Runs one presence check with the values the dialog shows and puts
    // what it found into LabelTestResult.
    void ButtonTestClick();
    // The check itself, given the link settings; a check on a link of its
    // own unless replaced.
    std::function<QString(const TCommSetup &)> TestLink;
    // The custom baud text as a 32-bit number: optional sign, decimal digits.
    static bool ParseCustomBaud(const QString &text, int32_t &value);

    // Event handlers
    void FormShow();
    void RadioGroupLocalNetClick();
    void ComComboBoxDropDown();
    void ComComboBoxBaudChange();
    void LEditCustomBRExit();

    QGroupBox *RadioGroupLocalNet = nullptr;
    QRadioButton *RadioCOM = nullptr;
    QRadioButton *RadioNET = nullptr;
    TComComboBox *ComComboBox = nullptr;
    QLineEdit *LabelEditHost = nullptr;
    QLineEdit *LabeledEditPort = nullptr;
    QSpinBox *UDAddr = nullptr;
    QComboBox *ComComboBoxBaud = nullptr;
    QLineEdit *LEditCustomBR = nullptr;
    QSpinBox *UDTimeOut = nullptr;
    QSpinBox *UDRet = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonTest = nullptr;
    QLabel *LabelTestResult = nullptr;

public Q_SLOTS:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool customChosen() const;
    bool customBaudValid() const;
    void updateOkButton();
    void ensurePortList();

    UiServices &m_ui;
    QButtonGroup *m_clientGroup = nullptr;
    bool m_portListBuilt = false;
    QList<PortEntry> m_ports;
    QTimer *m_portPoll = nullptr;
    // The record the dialog was filled from: the fields it does not show
    // (command codes, reply lengths) for the test.
    TCommSetup m_filledFrom;
};

// The status line written when the dialog is confirmed.
QString commSetupLine(const TCommSetup &setup);
