/*
 * Runs the drawing program's render command on image files made for the purpose, and checks the
 * PNG it writes or the exit code and message with which it refuses. imageBytes builds the content
 * with two known glyphs, writeFile stores it, and draw starts the program and gathers its result.
 * Each data row works in a temporary folder of its own, so no row sees another's files.
 */
#include "image/GlyphBits.h"
#include "link/FrameTypes.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The -1 remains when the program does not start, crashes or runs out of time.
struct Run {
    int exitCode = -1;
    QByteArray standardError;
};

// Blocks until the program ends, for at most 30 seconds, so the PNG can be read as soon as this
// returns.
Run draw(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(ZUDURED_DRAW_PATH), arguments);
    Run run;
    if (!process.waitForFinished(30000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardError = process.readAllStandardError();
    return run;
}

// QVERIFY and QCOMPARE return from this function only: the failure is recorded, but the calling
// test goes on. The file is closed on return, so the program finds all the bytes.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// An image whose page 28 draws "A" as its left column and "Z" as its top row.
QByteArray imageBytes(int pages)
{
    // All other bytes stay zero, so glyphs other than these two are dark.
    QByteArray bytes(pages * kPageSize, '\0');
    PageBuffer charset{};
    for (int row = 0; row < glyph::kRows; ++row)
        glyph::setDot(charset, 'A' - 32, {0, row}, true);
    for (int column = 0; column < glyph::kColumns; ++column)
        glyph::setDot(charset, 'Z' - 32, {column, 0}, true);
    // In a whole image the character set is page 28. A shorter file is taken to begin with page
    // 28, so there it goes at offset 0.
    const int at = pages == kPageCount ? 28 * kPageSize : 0;
    std::copy(charset.begin(), charset.end(), bytes.begin() + at);
    return bytes;
}
} // namespace

class TestDrawRender : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void renders_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("dot");
        QTest::newRow("whole image, dot 1") << kPageCount << 1;
        QTest::newRow("whole image, dot 4") << kPageCount << 4;
        QTest::newRow("character set page alone") << 1 << 1;
        QTest::newRow("pages 28 and 29") << 2 << 2;
    }
    void renders()
    {
        QFETCH(int, pages);
        QFETCH(int, dot);
        QTemporaryDir dir;
        const QString bin = dir.filePath(QStringLiteral("image.bin"));
        const QString png = dir.filePath(QStringLiteral("az.png"));
        writeFile(bin, imageBytes(pages));
        const Run run = draw({QStringLiteral("render"), QStringLiteral("--image"), bin, QStringLiteral("--text"),
                              QStringLiteral("AZ"), QStringLiteral("--out"), png, QStringLiteral("--dot"),
                              QString::number(dot)});
        // Checked before the exit code, so that a failure shows what the program said.
        QCOMPARE(run.standardError, QByteArray());
        QCOMPARE(run.exitCode, 0);
        const QImage image(png);
        // Two glyphs of five columns and the gap between them make 11 dots.
        QCOMPARE(image.size(), QSize(11 * dot, 7 * dot));
        const QRgb black = QColor(Qt::black).rgb();
        const QRgb white = QColor(Qt::white).rgb();
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 11; ++x) {
                // Column 0 is the left column of "A", and "Z" starts at column 6, so its top row
                // covers 6 to 10.
                const bool lit = x == 0 || (y == 0 && x >= 6);
                // The lower right pixel of each dot is read: at dot size 4, column 6 is read at x
                // = 27. A dot drawn too small would miss it.
                QCOMPARE(image.pixel(x * dot + dot - 1, y * dot + dot - 1), lit ? black : white);
            }
    }

    void refuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        // There is no --text here, so this list alone is the "no text" row.
        const QStringList base{QStringLiteral("--image"), QStringLiteral("image.bin"), QStringLiteral("--out"),
                               QStringLiteral("out.png")};
        QTest::newRow("character below 32") << (base + QStringList{"--text", "A\tB"}) << 2 << QByteArray("codes 32 to 127");
        // The tab has code 9. In the next row the message must name the character by its code
        // point.
        QTest::newRow("character above 127") << (base + QStringList{"--text", "A\u00e9"}) << 2 << QByteArray("U+00e9");
        QTest::newRow("no text") << base << 2 << QByteArray("--text is missing");
        QTest::newRow("dot 0") << (base + QStringList{"--text", "A", "--dot", "0"}) << 2 << QByteArray("--dot");
        QTest::newRow("page 32") << (base + QStringList{"--text", "A", "--page", "32"}) << 2 << QByteArray("--page");
        // The file has a single page, which counts as page 28, so page 3 is a valid number that
        // the file does not hold.
        QTest::newRow("page not in file") << (base + QStringList{"--text", "A", "--page", "3"}) << 5
                                          << QByteArray("holds pages 28 to 28, not page 3");
        QTest::newRow("no such image") << QStringList{"--image", "missing.bin", "--out", "out.png", "--text", "A"} << 5
                                       << QByteArray("missing.bin");
        QTest::newRow("not whole pages") << QStringList{"--image", "odd.bin", "--out", "out.png", "--text", "A"} << 5
                                         << QByteArray("not whole pages");
    }
    void refuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("image.bin")), imageBytes(1));
        writeFile(dir.filePath(QStringLiteral("odd.bin")), QByteArray(100, '\0'));
        // The rows hold bare file names because the folder exists only now. Arguments ending in
        // .bin or .png get its path, the others stay as they are.
        for (QString &argument : arguments)
            if (argument.endsWith(QLatin1String(".bin")) || argument.endsWith(QLatin1String(".png")))
                argument = dir.filePath(argument);
        const Run run = draw(QStringList{QStringLiteral("render")} + arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.standardError.contains(message), run.standardError.constData());
        QCOMPARE(run.standardError.count('\n'), 1);
        // A refused request must leave no picture behind.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.png"))));
    }
};

QTEST_MAIN(TestDrawRender)
#include "tst_drawrender.moc"
