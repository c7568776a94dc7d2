/*
 * Presents two finished page comparisons in a dialog; it does no comparing and changes no page.
 * The constructor builds labels and empty tables once, and showDiffs then fills them from two
 * PageDiff results, so it can be called again for a new comparison. Each page gets a verdict line
 * and a table of differing fields, and the character set page also gets a table of glyph pictures
 * and bytes. Glyph bytes are first put into an otherwise empty page, because the drawing and text
 * helpers work on a whole page plus a glyph index. Tables without rows are hidden, and the dialog
 * is sized last.
 */
#include "editors/FormCompare.h"

#include "editors/GlyphPainting.h"
#include "image/GlyphBits.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kDotSize = glyph::kGridDotSize;
constexpr int kGlyphRows = 4;
constexpr int kFieldRows = 8;
const QSize kGlyphPicture(glyph::kColumns * kDotSize, glyph::kRows * kDotSize);

using GlyphBytes = std::array<uint8_t, glyph::kGlyphBytes>;

// A page holding only this glyph, for the character set page's helpers.
PageBuffer pageWith(int glyphIndex, const GlyphBytes &bytes)
{
    // The braces zero the page, so nothing but the glyph is set in it. The copy has no bounds
    // check: glyphIndex must leave kGlyphBytes bytes of room before the end of the page.
    PageBuffer page{};
    std::copy(bytes.begin(), bytes.end(), page.begin() + glyph::kGlyphBytes * glyphIndex);
    return page;
}

// A glyph's picture as the character set editor's grid draws it.
QPixmap glyphPicture(int glyphIndex, const GlyphBytes &bytes)
{
    QImage image(kGlyphPicture, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it has to be filled before anything is drawn on it.
    image.fill(Qt::white);
    glyph::drawGlyph(image, pageWith(glyphIndex, bytes), glyphIndex, kDotSize);
    return QPixmap::fromImage(image);
}

QTableWidgetItem *item(const QString &text)
{
    // Created without an owner; the table takes ownership when the item is passed to setItem.
    // Leaving out ItemIsEditable keeps the cell selectable for copying but read-only.
    auto *cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return cell;
}

QTableWidgetItem *pictureItem(const QPixmap &picture)
{
    auto *cell = item(QString());
    cell->setData(Qt::DecorationRole, picture);
    return cell;
}

// Tall enough for its rows up to `maxRows`; more rows scroll.
void fitRows(QTableWidget *table, int maxRows)
{
    // With 6 rows and a limit of 4, the height covers the header, the frame and the first 4 rows,
    // and the other 2 are reached by scrolling. The rows must already be in the table, since their
    // real heights are added up.
    const int rows = std::min(table->rowCount(), maxRows);
    int height = table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth();
    for (int row = 0; row < rows; ++row)
        height += table->rowHeight(row);
    table->setFixedHeight(height);
    table->setVisible(rows > 0);
}

void fillFields(QTableWidget *table, const QList<pagecompare::FieldDiff> &fields)
{
    // Setting the count first matters on every call: it drops rows left from an earlier
    // comparison, and setItem ignores cells outside the table.
    table->setRowCount(int(fields.size()));
    for (int row = 0; row < fields.size(); ++row) {
        table->setItem(row, 0, item(fields[row].field));
        table->setItem(row, 1, item(fields[row].display));
        table->setItem(row, 2, item(fields[row].image));
    }
    table->resizeColumnsToContents();
    fitRows(table, kFieldRows);
}

QString verdict(const QString &name, int page, const pagecompare::PageDiff &diff, const QString &parts)
{
    const QString head = QStringLiteral("%1 (page %2): ").arg(name).arg(page);
    // The parts text is used only when the pages differ, so callers may build it unconditionally.
    // A difference reads, for example, "Ascii tab (page 28): the display's page differs from the
    // image (1 glyph, 3 other bytes)."
    if (diff.equal)
        return head + QStringLiteral("the display's page equals the image.");
    return head + QStringLiteral("the display's page differs from the image (%1).").arg(parts);
}

QString count(qsizetype n, const char *one, const char *many)
{
    // Only exactly 1 takes the singular, so an empty list gives "0 glyphs".
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

} // namespace

TFormCompare::TFormCompare(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormCompare"));
    setWindowTitle(QStringLiteral("Compare"));
    setMinimumWidth(560);
    auto *layout = new QVBoxLayout(this);

    LabelChars = new QLabel(this);
    LabelChars->setObjectName(QStringLiteral("LabelChars"));
    LabelChars->setWordWrap(true);
    layout->addWidget(LabelChars);

    GlyphTable = new QTableWidget(0, 5, this);
    GlyphTable->setObjectName(QStringLiteral("GlyphTable"));
    GlyphTable->setHorizontalHeaderLabels({QStringLiteral("Character"), QStringLiteral("Display"),
                                           QStringLiteral("Image"), QStringLiteral("Display bytes"),
                                           QStringLiteral("Image bytes")});
    GlyphTable->verticalHeader()->hide();
    // Row heights come from this default, not from the contents: showDiffs resizes only the
    // columns. It must stay above the picture height or the glyphs are cut off.
    GlyphTable->verticalHeader()->setDefaultSectionSize(kGlyphPicture.height() + 10);
    GlyphTable->setIconSize(kGlyphPicture);
    GlyphTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(GlyphTable);

    CharsBytes = addFieldTable("CharsBytes");
    layout->addWidget(CharsBytes);

    LabelProgram = new QLabel(this);
    LabelProgram->setObjectName(QStringLiteral("LabelProgram"));
    LabelProgram->setWordWrap(true);
    layout->addWidget(LabelProgram);

    ProgramTable = addFieldTable("ProgramTable");
    layout->addWidget(ProgramTable);

    layout->addStretch();
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonClose->setDefault(true);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ButtonClose, 0, Qt::AlignRight);
}

QTableWidget *TFormCompare::addFieldTable(const char *name)
{
    auto *table = new QTableWidget(0, 3, this);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Display"), QStringLiteral("Image")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

void TFormCompare::showDiffs(int charsPage, const pagecompare::PageDiff &chars, int programPage,
                             const pagecompare::PageDiff &program)
{
    LabelChars->setText(verdict(QStringLiteral("Ascii tab"), charsPage, chars,
                                count(chars.glyphs.size(), "glyph", "glyphs") + QStringLiteral(", ")
                                    + count(chars.fields.size(), "other byte", "other bytes")));
    GlyphTable->setRowCount(int(chars.glyphs.size()));
    for (int row = 0; row < chars.glyphs.size(); ++row) {
        const pagecompare::GlyphDiff &diff = chars.glyphs[row];
        GlyphTable->setItem(row, 0, item(glyph::description(diff.glyphIndex)));
        // Both pictures are drawn under the same index, so display and image differ only by their
        // bytes.
        GlyphTable->setItem(row, 1, pictureItem(glyphPicture(diff.glyphIndex, diff.display)));
        GlyphTable->setItem(row, 2, pictureItem(glyphPicture(diff.glyphIndex, diff.image)));
        GlyphTable->setItem(row, 3, item(glyph::bytesText(pageWith(diff.glyphIndex, diff.display), diff.glyphIndex)));
        GlyphTable->setItem(row, 4, item(glyph::bytesText(pageWith(diff.glyphIndex, diff.image), diff.glyphIndex)));
    }
    GlyphTable->resizeColumnsToContents();
    fitRows(GlyphTable, kGlyphRows);
    fillFields(CharsBytes, chars.fields);

    LabelProgram->setText(verdict(QStringLiteral("Strings"), programPage, program,
                                  count(program.fields.size(), "field", "fields")));
    fillFields(ProgramTable, program.fields);
    // Has to come after the tables got their fixed heights and visibility, as the dialog's size
    // hint depends on both.
    adjustSize();
}
