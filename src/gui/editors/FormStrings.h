#pragma once

#include "image/ProgramPageLayout.h"
#include "link/FrameTypes.h"

#include <QDialog>
#include <QUndoStack>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class TDisplayPreview;
class TLinkedUpDown;
class UiServices;

// The display program editor: the fourteen texts of the display program
// page copy in text boxes and one of its twelve programs at a time in the
// program row. Texts are committed to the page copy when their box loses
// the focus or on Enter; the program row when the operator steps to
// another program or clicks "Close".
//
// Results: "Close" ends with QMessageBox::Yes after a change in this
// showing (page byte 510 then holds 255), else QMessageBox::No. The close
// box and Escape end with QMessageBox::Cancel when nothing changed; after a
// change they ask "Apply the changes to the image?": Yes does what "Close"
// does, No puts the image's page back into the copy and ends with
// QMessageBox::No, Cancel keeps the editor open.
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
    // Brings program p to show (storing the one shown, as a step does) and
    // sets its row to `row`; used by undo and redo. False when the shown
    // program could not be stored.
    bool showRow(int p, const programpage::ProgramRow &row);

    bool Modified = false;
    // Text commits and program-row changes; cleared when the page copy was
    // replaced from the device or a file while the editor was hidden.
    QUndoStack UndoStack;
    // The image page the copy is applied to; while the copy differs from
    // it, showing the editor keeps it modified, and leaving it with No puts
    // it back into the copy. Unset: showing clears Modified.
    std::function<const uint8_t *()> imagePage;

    std::array<QLineEdit *, programpage::kTextCount> TextBoxes{};
    QScrollArea *PageScroll = nullptr;  // the page of texts and program, scrolled on small screens
    QWidget *Page = nullptr;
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
    QGroupBox *GroupBoxPreview = nullptr;
    TDisplayPreview *Preview = nullptr;     // the selected program as the display shows it

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTextBoxes();
    void buildProgramRow();
    void buildPreview();
    void updatePreview();
    programpage::ProgramRow currentRow() const;
    void setRow(const programpage::ProgramRow &row);
    void rowEdited();
    // Stores the shown program when the row differs from it.
    bool storeShownProgram();
    void commitFocusedText();
    // Texts committed, or a program row that differs from its record,
    // stepped away from or not.
    bool hasChanges() const;
    // The copy becomes the image's page again.
    void resetToImage();

    PageBuffer &m_page;
    UiServices &m_ui;
    bool m_showingRow = false;      // ShowProgram is filling the row
    bool m_rowEdited = false;       // the operator changed the row on show
    programpage::ProgramRow m_lastRow;  // the row before the operator's latest change
    PageBuffer m_shownPage{};       // the copy as it was when last hidden
};
