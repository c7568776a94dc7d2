#pragma once

#include "editors/ProgramPageLayout.h"
#include "link/FrameTypes.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TLinkedUpDown;
class UiServices;

// The display program editor: the fourteen texts of the display program
// page copy in text boxes and one of its twelve programs at a time in the
// program row. Texts are committed to the page copy when their box loses
// the focus or on Enter; the program row when the operator steps to
// another program or clicks "Close".
//
// Results: "Close" ends with QMessageBox::Yes after a change in this
// showing (page byte 510 then holds 255), else QMessageBox::No; the close
// box and Escape end with QMessageBox::Cancel, which applies nothing.
class TFormStrings : public QDialog {
    Q_OBJECT

public:
    TFormStrings(PageBuffer &pageCopy, UiServices &ui, QWidget *parent = nullptr);

    void FormShow();
    // Commits text box `box` (0 to 13) to its slot when its text changed.
    void LEdit_Exit(int box);
    void ComboBoxUslovChange();
    // Stores the shown program when changed, then shows program `next`
    // (1 to 12; nothing is shown for a number outside). False when the
    // shown program could not be stored: the step is refused.
    bool UDSelectProgramChangingEx(int next);
    void ButtonCloseClick();

    // Program p counted from 0.
    void ShowProgram(int p);
    bool ProgramDiffers(int p) const;
    // False, with the conversion error shown and the record untouched,
    // when a value box holds no integer.
    bool StoreProgram(int p);

    bool Modified = false;

    std::array<QLineEdit *, programpage::kTextCount> TextBoxes{};
    QGroupBox *GroupBoxProgram = nullptr;
    QLineEdit *LEditSelectProgram = nullptr;
    TLinkedUpDown *UDSelectProgram = nullptr;
    QCheckBox *CheckBoxEnable = nullptr;
    QComboBox *SelectProgram = nullptr;
    QComboBox *ComboBoxIn = nullptr;
    QComboBox *ComboBoxOut = nullptr;
    QLineEdit *LEditTrajanje = nullptr;
    TLinkedUpDown *UDTrajanje = nullptr;
    QComboBox *ComboBoxUslov = nullptr;
    std::array<QLineEdit *, programpage::kValueCount> LEditC{};     // LEditC1 .. LEditC4
    QPushButton *ButtonClose = nullptr;

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTextBoxes();
    void buildProgramRow();
    programpage::ProgramRow currentRow() const;
    // Stores the shown program when the row differs from it.
    bool storeShownProgram();

    PageBuffer &m_page;
    UiServices &m_ui;
};
