/*
 * Edits the glyphs of a character set page held by reference, so each change reaches the caller's
 * page at once. A double click or Enter in the grid opens the enlarged glyph, and ImageEdit->Tag
 * then says which glyph the tools, strokes and labels work on. Mouse strokes write dots as they go
 * and become one undo step in endStroke, while the tools and the Space key go through changeGlyph.
 * Both redraw the grid cell and emit glyphChanged, which repaints the preview. Closing reports
 * through the dialog result whether anything was modified.
 */
#include "editors/FormChars.h"

#include "editors/DisplayPreview.h"
#include "editors/DotImage.h"
#include "editors/GlyphPainting.h"
#include "editors/Latin1Validator.h"
#include "editors/PageUndo.h"

#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>

#include <algorithm>

namespace {
constexpr int kGridColumns = 12;
constexpr int kCellWidth = 50;
constexpr int kCellHeight = 85;
constexpr int kCellPitchX = 55;
constexpr int kCellImageTop = 15;
constexpr int kFormWidth = 683;
constexpr int kFormHeight = 540;
constexpr int kPreviewHeight = 52;     // the strip under the grid
constexpr int kToolSize = 36;
constexpr int kPreviewRight = 226;     // the preview strip's left edge
constexpr int kBigLeft = 160;          // where the enlarged glyph opens
constexpr int kBigTop = 88;
} // namespace

TFormChars::TFormChars(PageBuffer &pageCopy, QWidget *parent)
    : QDialog(parent)
    , m_page(pageCopy)
{
    FormCreate();
}

void TFormChars::FormCreate()
{
    setObjectName(QStringLiteral("FormChars"));
    setWindowTitle(QStringLiteral("Chars"));
    // Opens at its full size; on a smaller screen the grid scrolls and the
    // enlarged glyph with its tools stays in view.
    resize(kFormWidth, kFormHeight);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setFrameShape(QFrame::NoFrame);
    // The arrows belong to the grid's cell cursor, not to the scroll bars.
    ScrollBox->setFocusPolicy(Qt::NoFocus);
    Grid = new QWidget;
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setFocusPolicy(Qt::StrongFocus);
    Grid->installEventFilter(this);
    // Whole rows only: the glyph count must be a multiple of kGridColumns, or the last cells would
    // lie below the grid's fixed height.
    const int rows = glyph::kGlyphCount / kGridColumns;
    Grid->setFixedSize(kCellPitchX * (kGridColumns - 1) + kCellWidth, kCellHeight * rows);

    const QSize cellSize(glyph::kColumns * glyph::kGridDotSize, glyph::kRows * glyph::kGridDotSize);
    for (int n = 0; n < glyph::kGlyphCount; ++n) {
        // A bare '&' in a title would be taken for a shortcut mark.
        QString caption(glyph::character(n));
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto *box = new QGroupBox(caption, Grid);
        box->setObjectName(QStringLiteral("GroupBox%1").arg(n));
        // Cells fill row by row: glyph 26 is in column 2 of row 2, at x = 110 and y = 170.
        box->setGeometry(kCellPitchX * (n % kGridColumns), kCellHeight * (n / kGridColumns), kCellWidth, kCellHeight);
        auto *image = new TDotImage(cellSize, box);
        image->setObjectName(QStringLiteral("Image%1").arg(n));
        image->move(0, kCellImageTop);
        // The same number is captured by value in the connections below, so each cell reports its
        // own glyph.
        image->Tag = n;
        connect(image, &TDotImage::clicked, this, [this, n] { ImageCharClick(n); });
        connect(image, &TDotImage::doubleClicked, this, [this, n] { ImageCharDblClick(n); });
        CellBoxes << box;
        CellImages << image;
    }
    CellCursor = new QFrame(Grid);
    CellCursor->setObjectName(QStringLiteral("CellCursor"));
    CellCursor->setFrameShape(QFrame::Box);
    CellCursor->setLineWidth(3);
    CellCursor->setForegroundRole(QPalette::Mid);
    // The cursor frame lies on top of a cell, and without this it would take the clicks meant for
    // the picture below it.
    CellCursor->setAttribute(Qt::WA_TransparentForMouseEvents);
    CellCursor->hide();
    ScrollBox->setWidget(Grid);

    // Over the visible part of the grid, wherever it is scrolled to.
    GBig = new QGroupBox(QStringLiteral("Edit char"), this);
    GBig->setObjectName(QStringLiteral("GBig"));
    GBig->resize(185, 265 + 2 * kToolSize + 8);
    // The panel overlaps the grid, and the cells would show through an unfilled background.
    GBig->setAutoFillBackground(true);
    LabDesc = new QLabel(GBig);
    LabDesc->setObjectName(QStringLiteral("LabDesc"));
    LabDesc->setTextFormat(Qt::PlainText);
    LabDesc->setGeometry(16, 16, 150, 20);
    ImageEdit = new TDotImage(QSize(glyph::kColumns * glyph::kEditDotSize, glyph::kRows * glyph::kEditDotSize), GBig);
    ImageEdit->setObjectName(QStringLiteral("ImageEdit"));
    ImageEdit->move(16, 40);
    connect(ImageEdit, &TDotImage::pressed, this, &TFormChars::ImageEditMouseDown);
    // Moves count only while a press on the picture has a stroke open. The widget keeps getting
    // moves after the pointer has left it, so positions off the picture are dropped before they
    // become dots outside the glyph.
    connect(ImageEdit, &TDotImage::dragged, this, [this](QPoint pixel) {
        if (m_strokeBefore && ImageEdit->image().rect().contains(pixel))
            paintDot(glyph::dotAt(pixel, glyph::kEditDotSize));
    });
    connect(ImageEdit, &TDotImage::released, this, &TFormChars::endStroke);
    LabBytes = new QLabel(GBig);
    LabBytes->setObjectName(QStringLiteral("LabBytes"));
    LabBytes->setTextFormat(Qt::PlainText);
    LabBytes->setGeometry(16, 252, 150, 18);
    buildTools();
    GBig->hide();

    pageundo::addActions(UndoStack, *this);
    buildPreview();
    // At this height the grid area is exactly as tall as the enlarged panel, 345 pixels, so the
    // panel is never cut off.
    setMinimumSize(kPreviewRight + 80, GBig->height() + kPreviewHeight);
    placeControls();
    Modified = false;
}

void TFormChars::placeControls()
{
    const int gridHeight = height() - kPreviewHeight;
    ScrollBox->setGeometry(0, 0, width(), gridHeight);
    // The panel stays at its usual place while there is room and slides up and left when there is
    // not. At 683 x 540 it sits at (160, 88); at the minimum of 306 x 397 it moves to (121, 0).
    GBig->move(std::clamp(width() - GBig->width(), 0, kBigLeft), std::clamp(gridHeight - GBig->height(), 0, kBigTop));
    PreviewLabel->move(8, gridHeight + 16);
    PreviewText->move(58, gridHeight + 16);
    Preview->setGeometry(kPreviewRight, gridHeight + 6, width() - kPreviewRight - 8, kPreviewHeight - 12);
}

void TFormChars::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeControls();
}

void TFormChars::buildTools()
{
    struct Tool {
        const char *name;
        QString text;
        QString tip;
        std::function<void()> run;
    };
    const QList<Tool> tools{
        {"ToolCopy", QStringLiteral("Copy"), QStringLiteral("Copy glyph"), [this] { copyGlyph(); }},
        {"ToolPaste", QStringLiteral("Paste"), QStringLiteral("Paste glyph"), [this] { pasteGlyph(); }},
        {"ToolClear", QStringLiteral("Clear"), QStringLiteral("Clear glyph"), [this] { clearGlyph(); }},
        {"ToolInvert", QStringLiteral("Inv"), QStringLiteral("Invert glyph"), [this] { invertGlyph(); }},
        {"ToolUp", QStringLiteral("\u2191"), QStringLiteral("Shift up"), [this] { shiftGlyph(0, -1); }},
        {"ToolDown", QStringLiteral("\u2193"), QStringLiteral("Shift down"), [this] { shiftGlyph(0, 1); }},
        {"ToolLeft", QStringLiteral("\u2190"), QStringLiteral("Shift left"), [this] { shiftGlyph(-1, 0); }},
        {"ToolRight", QStringLiteral("\u2192"), QStringLiteral("Shift right"), [this] { shiftGlyph(1, 0); }},
    };
    for (int i = 0; i < tools.size(); ++i) {
        auto *button = new QToolButton(GBig);
        button->setObjectName(QLatin1String(tools[i].name));
        button->setText(tools[i].text);
        button->setToolTip(tools[i].tip);
        // A click on a tool must not take the focus from the grid, whose event filter handles the
        // arrows, Enter and Space.
        button->setFocusPolicy(Qt::NoFocus);
        // Two rows of four: tool 5 is the second in the second row, at x = 16 + 38 = 54 and y =
        // 274 + 28 = 302.
        button->setGeometry(16 + (i % 4) * (kToolSize + 2), 274 + (i / 4) * (kToolSize - 8), kToolSize, kToolSize - 10);
        connect(button, &QToolButton::clicked, this, tools[i].run);
    }
}

// A line of text drawn with the glyphs being edited.
void TFormChars::buildPreview()
{
    PreviewLabel = new QLabel(QStringLiteral("Preview"), this);
    PreviewLabel->setObjectName(QStringLiteral("LabelPreview"));
    PreviewLabel->resize(48, 21);
    PreviewText = new QLineEdit(QStringLiteral("Zudured 12:34"), this);
    PreviewText->setObjectName(QStringLiteral("PreviewText"));
    PreviewText->resize(160, 21);
    PreviewText->setValidator(new Latin1Validator(PreviewText));
    PreviewLabel->setBuddy(PreviewText);
    Preview = new TDisplayPreview(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    // Asks for the page's data at each paint instead of keeping a pointer, so the preview follows
    // the edits in m_page.
    Preview->charsetPage = [this] { return static_cast<const uint8_t *>(m_page.data()); };
    // textFrame draws one glyph per byte, so the text has to be in a one-byte encoding.
    Preview->setText(PreviewText->text().toLatin1());
    connect(PreviewText, &QLineEdit::textChanged, this,
            [this](const QString &text) { Preview->setText(text.toLatin1()); });
    // This preview is never set playing here, so no timer repaints it and a changed glyph has to
    // ask for it.
    connect(this, &TFormChars::glyphChanged, Preview, qOverload<>(&QWidget::update));
}

void TFormChars::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, as when a minimized window is restored;
    // they must not reset the focus and redraw everything.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TFormChars::hideEvent(QHideEvent *event)
{
    // Kept for FormShow, which compares it with the page at the next showing to decide whether the
    // undo steps still fit.
    m_shownPage = m_page;
    QDialog::hideEvent(event);
}

void TFormChars::FormShow()
{
    // A page replaced from the device or a file while hidden ends what
    // undo could go back to.
    if (m_page != m_shownPage)
        UndoStack.clear();
    for (int n = 0; n < glyph::kGlyphCount; ++n)
        drawCell(n);
    Preview->update();
    // The page copy may have been replaced since the last showing: the
    // enlarged picture must show what a dot press will change.
    if (GBig->isVisibleTo(this))
        showEdited();
    // The keyboard works from the first showing: the grid has the focus
    // and its cell cursor marks the glyph that Enter opens.
    moveCell(0);
    Grid->setFocus();
}

void TFormChars::drawCell(int glyphIndex)
{
    TDotImage *image = CellImages.at(glyphIndex);
    glyph::drawGlyph(image->image(), m_page, glyphIndex, glyph::kGridDotSize);
    image->update();
}

void TFormChars::showEdited()
{
    // Draws from the page, not from the earlier picture, so it is right after any kind of change,
    // provided the Tag is set first.
    glyph::drawGlyph(ImageEdit->image(), m_page, ImageEdit->Tag, glyph::kEditDotSize);
    ImageEdit->update();
    LabBytes->setText(glyph::bytesText(m_page, ImageEdit->Tag));
}

void TFormChars::ImageCharClick(int glyphIndex)
{
    // A single click closes the enlarged glyph, even one on the glyph being edited. As a double
    // click reports its first click too, it closes the panel and then opens it again for the new
    // glyph.
    drawCell(ImageEdit->Tag);
    GBig->hide();
    m_cell = glyphIndex;
    // A move by zero places the cursor on the new cell and scrolls it into view.
    moveCell(0);
}

void TFormChars::ImageCharDblClick(int glyphIndex)
{
    if (GBig->isVisibleTo(this))
        drawCell(ImageEdit->Tag);
    // Set before showEdited, which reads the glyph number from here.
    ImageEdit->Tag = glyphIndex;
    showEdited();
    LabDesc->setText(glyph::description(glyphIndex));
    GBig->show();
    GBig->raise();
    m_cell = glyphIndex;
    moveCell(0);
}

void TFormChars::ImageEditMouseDown(Qt::MouseButton button, QPoint pixel)
{
    if (button != Qt::LeftButton || !ImageEdit->image().rect().contains(pixel))
        return;
    const glyph::Dot dot = glyph::dotAt(pixel, glyph::kEditDotSize);
    // What the operator sees decides: a press on black (a lit dot or any
    // dot's outline) clears the dot, anything else lights it. A drag
    // paints that state on every dot it passes.
    endStroke();
    // Taken before the first dot changes, as these bytes are what undo has to restore. Having a
    // value here also marks the stroke as open for the drag and release handlers.
    m_strokeBefore = pageundo::bytes(m_page, glyph::kGlyphBytes * ImageEdit->Tag, glyph::kGlyphBytes);
    // Read from the picture before paintDot alters it, then kept for the whole stroke, so dragging
    // back over a dot does not toggle it again.
    m_strokeLit = ImageEdit->image().pixel(pixel) != QColor(Qt::black).rgb();
    paintDot(dot);
    Modified = true;
}

void TFormChars::paintDot(glyph::Dot dot)
{
    // The page changes first because the byte label and the grid cell are both derived from it.
    // The enlarged picture needs just the one dot redrawn. No undo step is made here; that waits
    // for endStroke.
    glyph::setDot(m_page, ImageEdit->Tag, dot, m_strokeLit);
    glyph::drawDot(ImageEdit->image(), dot, glyph::kEditDotSize, m_strokeLit);
    ImageEdit->update();
    LabBytes->setText(glyph::bytesText(m_page, ImageEdit->Tag));
    drawCell(ImageEdit->Tag);
    Q_EMIT glyphChanged(ImageEdit->Tag);
}

void TFormChars::endStroke()
{
    if (!m_strokeBefore)
        return;
    // The saved bytes are moved out and the stroke closed before the push, so a further call, such
    // as the one in done(), finds nothing to do.
    const QByteArray before = *m_strokeBefore;
    m_strokeBefore.reset();
    // The callback gets its own copy of the number: by the time it runs the panel may show another
    // glyph, and then just the grid cell of this one is redrawn.
    const int glyphIndex = ImageEdit->Tag;
    pageundo::pushChange(UndoStack, m_page, glyph::kGlyphBytes * glyphIndex, before, [this, glyphIndex] {
        drawCell(glyphIndex);
        if (ImageEdit->Tag == glyphIndex)
            showEdited();
        Modified = true;
        Q_EMIT glyphChanged(glyphIndex);
    }, QStringLiteral("dots of %1").arg(glyph::character(glyphIndex)));
}

void TFormChars::changeGlyph(const glyph::Dots &dots, const QString &what)
{
    if (!GBig->isVisibleTo(this))
        return;
    // An open stroke gets its own undo step first; otherwise its dots would be part of the bytes
    // saved below as the state before this change.
    endStroke();
    const int glyphIndex = ImageEdit->Tag;
    const QByteArray before = pageundo::bytes(m_page, glyph::kGlyphBytes * glyphIndex, glyph::kGlyphBytes);
    glyph::setDots(m_page, glyphIndex, dots);
    const auto show = [this, glyphIndex] {
        drawCell(glyphIndex);
        if (ImageEdit->Tag == glyphIndex)
            showEdited();
        Modified = true;
        Q_EMIT glyphChanged(glyphIndex);
    };
    // The page has been written above, so the display is refreshed directly; the same function
    // goes to the undo entry, which keeps the glyph number with it.
    show();
    pageundo::pushChange(UndoStack, m_page, glyph::kGlyphBytes * glyphIndex, before, show, what);
}

void TFormChars::copyGlyph()
{
    // A copy of the dots, not a reference to the glyph: it outlasts closing the panel and can be
    // pasted into another glyph, even after the source has changed.
    if (GBig->isVisibleTo(this))
        m_clipboard = glyph::dots(m_page, ImageEdit->Tag);
}

void TFormChars::pasteGlyph()
{
    if (m_clipboard)
        changeGlyph(*m_clipboard, QStringLiteral("paste"));
}

void TFormChars::clearGlyph()
{
    changeGlyph(glyph::Dots{}, QStringLiteral("clear"));
}

void TFormChars::invertGlyph()
{
    // The new dots are worked out from the page first; with the panel closed changeGlyph drops
    // them, so the tools need no check of their own.
    changeGlyph(glyph::inverted(glyph::dots(m_page, ImageEdit->Tag)), QStringLiteral("invert"));
}

void TFormChars::shiftGlyph(int dx, int dy)
{
    changeGlyph(glyph::shiftedBy(glyph::dots(m_page, ImageEdit->Tag), dx, dy), QStringLiteral("shift"));
}

void TFormChars::moveCell(int delta)
{
    // Clamped at both ends, not wrapped: Up from cell 5 asks for 5 - 12 = -7 and lands on cell 0,
    // not in the same column.
    m_cell = std::clamp(m_cell + delta, 0, glyph::kGlyphCount - 1);
    CellCursor->setGeometry(CellBoxes.at(m_cell)->geometry().adjusted(-2, -2, 2, 2));
    CellCursor->show();
    CellCursor->raise();
    ScrollBox->ensureWidgetVisible(CellBoxes.at(m_cell));
}

void TFormChars::moveDotCursor(int dx, int dy)
{
    // The first call only reveals the cursor where it stands, so the first arrow key shows the
    // operator the starting dot instead of moving away from it unseen.
    if (m_dotCursorShown) {
        m_dotCursor.column = std::clamp(m_dotCursor.column + dx, 0, glyph::kColumns - 1);
        m_dotCursor.row = std::clamp(m_dotCursor.row + dy, 0, glyph::kRows - 1);
    }
    m_dotCursorShown = true;
    ImageEdit->setMarker(glyph::dotRect(m_dotCursor, glyph::kEditDotSize).adjusted(-1, -1, 1, 1));
}

bool TFormChars::keyPressed(int key)
{
    // The open panel decides what the keys mean: arrows move over dots instead of cells, and Enter
    // closes instead of opens. The result says whether the key was used, and eventFilter lets the
    // unused ones through.
    const bool open = GBig->isVisibleTo(this);
    const int dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
    const int dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
    // Down becomes a step of 12 cells and Left one of -1, so Left from the start of a row goes to
    // the end of the row above.
    if (dx || dy) {
        if (open)
            moveDotCursor(dx, dy);
        else
            moveCell(dx + dy * kGridColumns);
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (open) {
            ImageCharClick(ImageEdit->Tag);
        } else {
            ImageCharDblClick(m_cell);
            // Makes the dot cursor visible as soon as the glyph is opened by keyboard.
            moveDotCursor(0, 0);
        }
        return true;
    }
    if (key == Qt::Key_Space && open) {
        if (!m_dotCursorShown)
            moveDotCursor(0, 0);
        glyph::Dots changed = glyph::dots(m_page, ImageEdit->Tag);
        // Dots are indexed by column first, then row. The change is made in a copy and goes
        // through changeGlyph, so each press of Space is an undo step of its own.
        bool &dot = changed[size_t(m_dotCursor.column)][size_t(m_dotCursor.row)];
        dot = !dot;
        changeGlyph(changed, QStringLiteral("dot"));
        return true;
    }
    return false;
}

bool TFormChars::eventFilter(QObject *watched, QEvent *event)
{
    // Keys are taken from the grid alone, so Space and the arrows still work as usual in the
    // preview's text field. A used key stops here and does not travel on to the dialog, which has
    // its own handling of Enter.
    if (watched == Grid && event->type() == QEvent::KeyPress
        && keyPressed(static_cast<QKeyEvent *>(event)->key()))
        return true;
    // The cell cursor in the selection colour while the arrows reach it.
    if (watched == Grid && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        CellCursor->setForegroundRole(event->type() == QEvent::FocusIn ? QPalette::Highlight : QPalette::Mid);
    return QDialog::eventFilter(watched, event);
}

void TFormChars::done(int)
{
    // A stroke still open when the dialog closes is recorded before the result is given.
    endStroke();
    // The code passed in is ignored: accept() and reject() both end here, and the caller learns
    // only whether the page was modified. Rejecting does not take the edits back, as they are
    // already in the page.
    QDialog::done(Modified ? QMessageBox::Yes : QMessageBox::No);
}
