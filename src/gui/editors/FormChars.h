#pragma once

#include "image/GlyphBits.h"
#include "link/FrameTypes.h"

#include <QDialog>
#include <QByteArray>
#include <QList>
#include <QUndoStack>

#include <optional>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class TDisplayPreview;
class TDotImage;

// The character set editor: all 96 glyphs of the character set page copy
// as small dot pictures, one of them enlarged for changing dots with the
// mouse (a drag paints the state the first dot took) or the keyboard, and
// glyph tools (copy, paste, clear, invert, shift). Every change can be
// undone. It works on the page copy it is given; the main window applies
// the copy to the image when the editor ends with QMessageBox::Yes.
//
// Every way of closing ends the editor with QMessageBox::Yes once any dot
// was changed in this run (Modified is never cleared again), otherwise
// with QMessageBox::No.
//
// Keyboard: arrows move between cells, Enter opens the cell; with a glyph
// open, arrows move the dot cursor, Space toggles its dot, Enter goes
// back to the grid.
class TFormChars : public QDialog {
    Q_OBJECT

public:
    explicit TFormChars(PageBuffer &pageCopy, QWidget *parent = nullptr);

    void FormShow();
    void ImageCharClick(int glyphIndex);
    void ImageCharDblClick(int glyphIndex);
    void ImageEditMouseDown(Qt::MouseButton button, QPoint pixel);

    // Glyph tools on the glyph being edited.
    void copyGlyph();
    void pasteGlyph();
    void clearGlyph();
    void invertGlyph();
    void shiftGlyph(int dx, int dy);

    bool Modified = false;

    QScrollArea *ScrollBox = nullptr;
    QWidget *Grid = nullptr;
    QList<QGroupBox *> CellBoxes;       // GroupBox0 .. GroupBox95
    QList<TDotImage *> CellImages;      // Image0 .. Image95, tags 0 .. 95
    QFrame *CellCursor = nullptr;       // frame around the keyboard's cell
    QGroupBox *GBig = nullptr;
    QLabel *LabDesc = nullptr;
    TDotImage *ImageEdit = nullptr;     // its tag is the glyph being edited
    QLabel *LabBytes = nullptr;         // the glyph's bytes in hex
    QLabel *PreviewLabel = nullptr;
    QLineEdit *PreviewText = nullptr;
    TDisplayPreview *Preview = nullptr; // PreviewText as the display shows it
    QUndoStack UndoStack;

    int currentCell() const { return m_cell; }
    glyph::Dot dotCursor() const { return m_dotCursor; }

Q_SIGNALS:
    // A glyph of the page copy changed (an edit, an undo or a redo).
    void glyphChanged(int glyphIndex);

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void buildTools();
    void buildPreview();
    void placeControls();
    void drawCell(int glyphIndex);
    void showEdited();
    void paintDot(glyph::Dot dot);
    void endStroke();
    // Applies a change of the glyph being edited as one undoable step.
    void changeGlyph(const glyph::Dots &dots, const QString &what);
    void moveCell(int delta);
    void moveDotCursor(int dx, int dy);
    bool keyPressed(int key);

    PageBuffer &m_page;
    PageBuffer m_shownPage{};           // the copy as it was when last hidden
    std::optional<glyph::Dots> m_clipboard;
    std::optional<QByteArray> m_strokeBefore;   // glyph bytes before the drag in progress
    bool m_strokeLit = false;
    int m_cell = 0;
    glyph::Dot m_dotCursor{0, 0};
    bool m_dotCursorShown = false;
};
