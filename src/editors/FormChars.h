#pragma once

#include "link/FrameTypes.h"

#include <QDialog>
#include <QList>

class QGroupBox;
class QLabel;
class QScrollArea;
class TDotImage;

// The character set editor: all 96 glyphs of the character set page copy
// as small dot pictures, one of them enlarged for changing dots with the
// mouse. It works on the page copy it is given; the main window applies
// the copy to the image when the editor ends with QMessageBox::Yes.
//
// Every way of closing ends the editor with QMessageBox::Yes once any dot
// was changed in this run (Modified is never cleared again), otherwise
// with QMessageBox::No.
class TFormChars : public QDialog {
    Q_OBJECT

public:
    explicit TFormChars(PageBuffer &pageCopy, QWidget *parent = nullptr);

    void FormShow();
    void ImageCharClick(int glyphIndex);
    void ImageCharDblClick(int glyphIndex);
    void ImageEditMouseDown(Qt::MouseButton button, QPoint pixel);

    bool Modified = false;

    QScrollArea *ScrollBox = nullptr;
    QList<QGroupBox *> CellBoxes;       // GroupBox0 .. GroupBox95
    QList<TDotImage *> CellImages;      // Image0 .. Image95, tags 0 .. 95
    QGroupBox *GBig = nullptr;
    QLabel *LabDesc = nullptr;
    TDotImage *ImageEdit = nullptr;     // its tag is the glyph being edited

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void drawCell(int glyphIndex);

    PageBuffer &m_page;
};
