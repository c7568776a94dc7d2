#pragma once

#include "image/PageCompare.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// The outcome of comparing the display's two pages with the image's:
// for each page whether it is equal; for the character set page the
// glyphs that differ side by side (display | image) with their bytes; for
// the display program page the texts and program fields that differ. Bytes
// outside glyphs, texts and programs are listed with their page offset.
class TFormCompare : public QDialog {
    Q_OBJECT

public:
    explicit TFormCompare(QWidget *parent = nullptr);

    // Fills the view; the page numbers only name the pages.
    void showDiffs(int charsPage, const pagecompare::PageDiff &chars, int programPage,
                   const pagecompare::PageDiff &program);

    QLabel *LabelChars = nullptr;           // "Ascii tab (page 28): ..."
    QTableWidget *GlyphTable = nullptr;     // character, display, image, bytes
    QTableWidget *CharsBytes = nullptr;     // other bytes of the character set page
    QLabel *LabelProgram = nullptr;         // "Strings (page 29): ..."
    QTableWidget *ProgramTable = nullptr;   // field, display, image
    QPushButton *ButtonClose = nullptr;

private:
    QTableWidget *addFieldTable(const char *name);
};
