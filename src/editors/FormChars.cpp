/*
 * Builds a scrolling grid of small glyph pictures and a floating box with one glyph enlarged, both
 * drawn from the same page copy. A dot press changes m_page and the enlarged picture at once; the
 * small picture follows when another glyph is chosen, the box is put away or the form is shown
 * again. ImageEdit->Tag ties the two together, as it names the glyph that a press will change.
 */
#include "editors/FormChars.h"

#include "editors/DotImage.h"
#include "editors/GlyphBits.h"

#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QShowEvent>

namespace {
constexpr int kGridColumns = 12;
constexpr int kCellWidth = 50;
constexpr int kCellHeight = 85;
constexpr int kCellPitchX = 55;
constexpr int kCellImageTop = 15;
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
    setFixedSize(683, 540);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setGeometry(rect());
    ScrollBox->setFrameShape(QFrame::NoFrame);
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("Grid"));
    // The glyph count must be a multiple of the column count, or the last row would be lost: 96 /
    // 12 gives 8 rows.
    const int rows = glyph::kGlyphCount / kGridColumns;
    grid->setFixedSize(kCellPitchX * (kGridColumns - 1) + kCellWidth, kCellHeight * rows);

    const QSize cellSize(glyph::kColumns * glyph::kGridDotSize, glyph::kRows * glyph::kGridDotSize);
    for (int n = 0; n < glyph::kGlyphCount; ++n) {
        // A bare '&' in a title would be taken for a shortcut mark.
        QString caption(glyph::character(n));
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto *box = new QGroupBox(caption, grid);
        box->setObjectName(QStringLiteral("GroupBox%1").arg(n));
        // Cells fill row by row: n = 27 is column 3 of row 2, so its box stands at x = 165, y =
        // 170.
        box->setGeometry(kCellPitchX * (n % kGridColumns), kCellHeight * (n / kGridColumns), kCellWidth, kCellHeight);
        auto *image = new TDotImage(cellSize, box);
        image->setObjectName(QStringLiteral("Image%1").arg(n));
        image->move(0, kCellImageTop);
        image->Tag = n;
        connect(image, &TDotImage::clicked, this, [this, n] { ImageCharClick(n); });
        connect(image, &TDotImage::doubleClicked, this, [this, n] { ImageCharDblClick(n); });
        CellBoxes << box;
        CellImages << image;
    }
    // The grid was made without a parent; the scroll area takes ownership of it here.
    ScrollBox->setWidget(grid);

    // Over the visible part of the grid, wherever it is scrolled to.
    GBig = new QGroupBox(QStringLiteral("Edit char"), this);
    GBig->setObjectName(QStringLiteral("GBig"));
    GBig->setGeometry(160, 88, 185, 265);
    GBig->setAutoFillBackground(true);
    LabDesc = new QLabel(GBig);
    LabDesc->setObjectName(QStringLiteral("LabDesc"));
    LabDesc->setTextFormat(Qt::PlainText);
    LabDesc->setGeometry(16, 16, 150, 20);
    ImageEdit = new TDotImage(QSize(glyph::kColumns * glyph::kEditDotSize, glyph::kRows * glyph::kEditDotSize), GBig);
    ImageEdit->setObjectName(QStringLiteral("ImageEdit"));
    ImageEdit->move(16, 40);
    connect(ImageEdit, &TDotImage::pressed, this, &TFormChars::ImageEditMouseDown);
    GBig->hide();

    Modified = false;
}

void TFormChars::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window, and need no redraw from the page.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TFormChars::FormShow()
{
    for (int n = 0; n < glyph::kGlyphCount; ++n)
        drawCell(n);
    // The page copy may have been replaced since the last showing: the
    // enlarged picture must show what a dot press will change.
    if (GBig->isVisibleTo(this)) {
        glyph::drawGlyph(ImageEdit->image(), m_page, ImageEdit->Tag, glyph::kEditDotSize);
        ImageEdit->update();
    }
}

void TFormChars::drawCell(int glyphIndex)
{
    TDotImage *image = CellImages.at(glyphIndex);
    glyph::drawGlyph(image->image(), m_page, glyphIndex, glyph::kGridDotSize);
    image->update();
}

void TFormChars::ImageCharClick(int)
{
    // Brings the small picture up to date with the dots changed in the enlarged one.
    drawCell(ImageEdit->Tag);
    GBig->hide();
}

void TFormChars::ImageCharDblClick(int glyphIndex)
{
    // Must run before Tag is replaced below, since Tag still names the glyph edited until now.
    if (GBig->isVisibleTo(this))
        drawCell(ImageEdit->Tag);
    glyph::drawGlyph(ImageEdit->image(), m_page, glyphIndex, glyph::kEditDotSize);
    ImageEdit->Tag = glyphIndex;
    ImageEdit->update();
    LabDesc->setText(glyph::description(glyphIndex));
    GBig->show();
    GBig->raise();
}

void TFormChars::ImageEditMouseDown(Qt::MouseButton button, QPoint pixel)
{
    // The pixel is read from the image further down, so it has to lie inside it.
    if (button != Qt::LeftButton || !ImageEdit->image().rect().contains(pixel))
        return;
    const glyph::Dot dot = glyph::dotAt(pixel, glyph::kEditDotSize);
    // What the operator sees decides: a press on black (a lit dot or any
    // dot's outline) clears the dot, anything else lights it.
    const bool lit = ImageEdit->image().pixel(pixel) != QColor(Qt::black).rgb();
    glyph::setDot(m_page, ImageEdit->Tag, dot, lit);
    glyph::drawDot(ImageEdit->image(), dot, glyph::kEditDotSize, lit);
    ImageEdit->update();
    Modified = true;
}

void TFormChars::done(int)
{
    // The code passed in is ignored: Escape arrives here through reject and gets the same answer
    // as any other closing.
    QDialog::done(Modified ? QMessageBox::Yes : QMessageBox::No);
}
