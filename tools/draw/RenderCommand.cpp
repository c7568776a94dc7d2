// render: a text drawn with the glyphs of a BIN file's character set page,
// as a PNG file.
#include "DrawCommands.h"

#include "settings/ZavError.h"
#include "editors/DisplayRender.h"
#include "image/ImageFiles.h"

#include <QBuffer>
#include <QCommandLineParser>

#include <cstdio>
#include <vector>

namespace {
constexpr int kDefaultPage = 28;
// A file shorter than the whole image is the dump a BIN save writes from
// the default first page: the character set page alone, or it and the
// display program page.
constexpr int kShortFileFirstPage = 28;
constexpr int kMaxDot = 64;

int usage(const QString &text)
{
    std::fprintf(stderr, "zudured-draw render: %s\n", qPrintable(text));
    return ExitUsage;
}

// Same line format as usage(), but with ExitFile, so a script can tell a bad file from a bad
// command line.
int fileError(const QString &text)
{
    std::fprintf(stderr, "zudured-draw render: %s\n", qPrintable(text));
    return ExitFile;
}

// The ok flag matters beside the range: "abc" converts to 0, which would pass as a page number.
// The value is overwritten even when the text is refused.
bool parseNumber(const QString &text, int low, int high, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value >= low && value <= high;
}
} // namespace

// Validates options and text first, then reads the file, finds the page in it, draws the text and
// writes the PNG. The first argument is the command word, which the parser skips.
int runRender(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption image(QStringLiteral("image"), QString(), QStringLiteral("FILE.bin"));
    const QCommandLineOption text(QStringLiteral("text"), QString(), QStringLiteral("TEXT"));
    const QCommandLineOption out(QStringLiteral("out"), QString(), QStringLiteral("FILE.png"));
    // This option and --page carry default values, so value() returns "1" and "28" when they are
    // not given and both go through the same number check as typed input.
    const QCommandLineOption dot(QStringLiteral("dot"), QString(), QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption page(QStringLiteral("page"), QString(), QStringLiteral("P"),
                                  QString::number(kDefaultPage));
    parser.addOptions({image, text, out, dot, page});
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    for (const QCommandLineOption *required : {&image, &text, &out})
        if (!parser.isSet(*required))
            return usage(QStringLiteral("--%1 is missing").arg(required->names().first()));
    int dotSize = 0;
    if (!parseNumber(parser.value(dot), 1, kMaxDot, dotSize))
        return usage(QStringLiteral("--dot wants a number from 1 to %1, not \"%2\"").arg(kMaxDot).arg(parser.value(dot)));
    int pageNumber = 0;
    if (!parseNumber(parser.value(page), 0, kPageCount - 1, pageNumber))
        return usage(QStringLiteral("--page wants a number from 0 to 31, not \"%1\"").arg(parser.value(page)));
    const QString shown = parser.value(text);
    QByteArray codes;
    for (const QChar c : shown) {
        // The code is compared with 0x7F before the cast to eight bits. Otherwise U+0141 would be
        // cut to 0x41 and drawn as the letter A.
        if (c.unicode() > 0x7F || !display::drawable(uint8_t(c.unicode())))
            return usage(QStringLiteral("the display has no character U+%1 (codes 32 to 127 only)")
                             .arg(c.unicode(), 4, 16, QLatin1Char('0')));
        codes.append(char(c.unicode()));
    }
    // An empty --text counts as set, so the check for missing options lets it through to here.
    if (codes.isEmpty())
        return usage(QStringLiteral("--text is empty"));

    const QString imagePath = parser.value(image);
    // One byte larger than a whole image, so that a longer file can be told from one of exactly
    // the full size.
    std::vector<uint8_t> bytes(kImageSize + 1);
    try {
        bytes.resize(size_t(ReadFileInto(imagePath, bytes.data(), int64_t(bytes.size()))));
    } catch (const ZavError &error) {
        return fileError(error.text());
    }
    // Zero bytes need their own test, because 0 is also a multiple of the page size. A file of 513
    // bytes fails the remainder test.
    if (bytes.empty() || bytes.size() % kPageSize != 0 || bytes.size() > size_t(kImageSize))
        return fileError(QStringLiteral("%1 is no BIN file: %2 bytes, not whole pages of 512 up to 16384")
                             .arg(ShownPath(imagePath))
                             .arg(bytes.size()));
    // A file of 512 bytes holds page 28 alone, one of 1024 bytes pages 28 and 29, and the full
    // 16384 bytes pages 0 to 31. The last page is capped so that it stays a valid page number.
    const int pagesInFile = int(bytes.size()) / kPageSize;
    const int firstPage = pagesInFile == kPageCount ? 0 : kShortFileFirstPage;
    const int lastPage = std::min(firstPage + pagesInFile, kPageCount) - 1;
    if (pageNumber < firstPage || pageNumber > lastPage)
        return fileError(QStringLiteral("%1 holds pages %2 to %3, not page %4")
                             .arg(ShownPath(imagePath))
                             .arg(firstPage)
                             .arg(lastPage)
                             .arg(pageNumber));
    // Page 29 of a 1024-byte file starts at (29 - 28) * 512 = 512. The range check above keeps
    // this inside the buffer, which must outlive the pointer.
    const uint8_t *charset = bytes.data() + (pageNumber - firstPage) * kPageSize;

    const QImage picture = display::plainImage(display::textFrame(charset, codes), dotSize);
    // Encoded in memory first, so a failed encoding leaves an existing output file untouched. The
    // format is PNG whatever the name given with --out.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return fileError(QStringLiteral("the picture could not be encoded as PNG"));
    try {
        // A failed write arrives as a ZavError, like a failed read, and also ends with ExitFile.
        WriteFileReplacing(parser.value(out), reinterpret_cast<const uint8_t *>(png.constData()), png.size());
    } catch (const ZavError &error) {
        return fileError(error.text());
    }
    return ExitDone;
}
