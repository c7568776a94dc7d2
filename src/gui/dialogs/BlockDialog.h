#pragma once

#include <QDialog>
#include <QSpinBox>

class QPushButton;
class UiServices;

// An edit with up-down arrows. The arrows stop at stepMaximum and report
// every click; typing may go beyond them, up to the edit's own maximum,
// and is checked by the dialog that owns the edit.
class UpDownEdit : public QSpinBox {
    Q_OBJECT

public:
    using QSpinBox::QSpinBox;
    void setStepMaximum(int value) { m_stepMaximum = value; }
    void stepBy(int steps) override;

Q_SIGNALS:
    void arrowsClicked();

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_stepMaximum = 99;
};

// "BlockSetup": the page range of a BIN load or save. Created once with
// the main window and shown before each BIN command when the block range
// is enabled.
class TFBlock : public QDialog {
    Q_OBJECT

public:
    explicit TFBlock(UiServices &ui, QWidget *parent = nullptr);

    // Presets the controls for a command: Start and Target Start show the
    // first page, Count the page count within its current maximum.
    void Preset(int firstPage, int pageCount);
    int Start() const;
    int Count() const;

    // Why a page range does not lie inside the image; empty when it does.
    static QString RangeError(int start, int count);

    // Runs when the arrows of "Start" are clicked.
    void UDStartClick();

    UpDownEdit *LEStart = nullptr;
    UpDownEdit *LECount = nullptr;
    UpDownEdit *LETStart = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

private:
    void Button1Click();

    UiServices &m_ui;
};
