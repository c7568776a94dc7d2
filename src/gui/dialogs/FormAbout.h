#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About box: five centred lines; the last one shows the program's
// version when the box is shown.
class TFormAbout : public QDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 132;     // five lines and the OK button

    explicit TFormAbout(QWidget *parent = nullptr);

    // Line 1: "Config Zudured-" and the configuration number.
    void SetConfigNumber(int number);
    QString Line(int index) const;         // index 0 to 4

    static QString VersionLine();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void placeLines();

    QLabel *m_lines[5] = {};
    QPushButton *m_ok = nullptr;
};
