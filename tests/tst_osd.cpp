// The on-screen display: its text, its window and its placement.
#include "settings/DisplayFormats.h"
#include "monitor/OSD.h"
#include "monitor/OsdContent.h"

#include <QFontMetrics>
#include <QImage>
#include <QWidget>
#include <QtTest>

namespace {
// A fixed desktop makes every expected coordinate a plain sum, whatever screen the test runs on.
// With a margin of 40 on both sides, text may be 1024 - 80 = 944 wide.
const QRect kDesktop(0, 0, 1024, 768);
// Each line, the last one included, ends in a carriage return, the form BuildOsdText returns. The
// "all five" row expects exactly this string, so the placement tests measure a realistic block.
const QString kText = QStringLiteral("14:05\r05.03.2024\rTemp 23.5\u00B0C\rRH 61.0%\rEMC 12.3%\r");

// Counts the moves and resizes a window receives.
class GeometryCounter : public QObject {
public:
    int moves = 0;
    int resizes = 0;

protected:
    // Returning false lets the watched window still handle the event; the counter only looks on.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Move)
            ++moves;
        else if (event->type() == QEvent::Resize)
            ++resizes;
        return false;
    }
};

// Works out the expected block size apart from the window, from the display's own font, flags and
// laid-out text. The height of 100000 is far beyond any block here, so the width limit alone
// decides where lines wrap.
QSize measured(const TOSD &osd, int widthLimit)
{
    return QFontMetrics(osd.Font())
        .boundingRect(QRect(0, 0, widthLimit, 100000), TOSD::TextFlags(osd.Alignment()), TOSD::LayoutText(osd.Text()))
        .size();
}
} // namespace

// Each test builds its own TOSD, so position, font and text do not carry over. The date format is
// shared through displayFormats() and is set once before the first test.
class TestOsd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pins the global short date format, otherwise the expected "05.03.2024" would depend on the
    // locale of the machine.
    void initTestCase() { displayFormats().shortDate = QStringLiteral("dd.MM.yyyy"); }

    void text_data()
    {
        QTest::addColumn<OsdContent>("content");
        QTest::addColumn<QDateTime>("deviceTime");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("expected");
        // The 59 seconds show that the clock is cut to the minute and not rounded: 14:05:59 must
        // read 14:05.
        const QDateTime time(QDate(2024, 3, 5), QTime(14, 5, 59));
        // Readings reach the builder as finished captions, in the order temperature, RH, EMC. The
        // builder adds the label and the unit.
        const QStringList readings{"23.5", "61.0", "12.3"};
        QTest::newRow("all five") << OsdContent{} << time << readings << kText;
        // With every part switched off the result is an empty string, without even a line end.
        QTest::newRow("none") << OsdContent{false, false, false, false, false} << time << readings << QString();
        QTest::newRow("time only") << OsdContent{true, false, false, false, false} << time << readings << "14:05\r";
        QTest::newRow("date only") << OsdContent{false, true, false, false, false} << time << readings << "05.03.2024\r";
        QTest::newRow("temp only") << OsdContent{false, false, true, false, false} << time << readings
                                   << "Temp 23.5\u00B0C\r";
        QTest::newRow("RH only") << OsdContent{false, false, false, true, false} << time << readings << "RH 61.0%\r";
        QTest::newRow("EMC only") << OsdContent{false, false, false, false, true} << time << readings << "EMC 12.3%\r";
        QTest::newRow("afternoon hour, no seconds")
            << OsdContent{true, false, false, false, false} << QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59))
            << readings << "23:59\r";
        // Captions that are words get no unit: "off" gives "Temp off" and "RH off", not "off%".
        // The date is one the display can hold before it has a real clock reading, and it is
        // printed like any other.
        QTest::newRow("before any clock read, panels off")
            << OsdContent{} << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << QStringList{"off", "off", "off"}
            << QStringLiteral("00:00\r30.12.1899\rTemp off\rRH off\rEMC off\r");
        // "error" loses its unit just as "off" does. Time and date are switched off here, so the
        // text starts straight with the temperature line.
        QTest::newRow("probe fault") << OsdContent{false, false, true, true, true} << time
                                     << QStringList{"error", "error", "error"}
                                     << QStringLiteral("Temp error\rRH error\rEMC error\r");
    }
    void text()
    {
        QFETCH(OsdContent, content);
        QFETCH(QDateTime, deviceTime);
        QFETCH(QStringList, captions);
        QFETCH(QString, expected);
        QCOMPARE(BuildOsdText(content, deviceTime, captions.at(0), captions.at(1), captions.at(2)), expected);
    }

    void alignmentFollowsPlacement()
    {
        QCOMPARE(OsdAlignmentFor(TOSD::TopLeft), int(TOSD::AlignLeft));
        QCOMPARE(OsdAlignmentFor(TOSD::DownLeft), int(TOSD::AlignLeft));
        QCOMPARE(OsdAlignmentFor(TOSD::TopRight), int(TOSD::AlignRight));
        QCOMPARE(OsdAlignmentFor(TOSD::DownRight), int(TOSD::AlignRight));
        // Center and Exact both centre the lines within the block; Exact sets where the block
        // stands, not how its lines are aligned.
        QCOMPARE(OsdAlignmentFor(TOSD::Center), int(TOSD::AlignCenter));
        QCOMPARE(OsdAlignmentFor(TOSD::Exact), int(TOSD::AlignCenter));
    }

    void storedColours()
    {
        // Stored colours keep red in the lowest byte, then green, then blue. 32768 is 0x008000, so
        // only green is set, to 0x80 = 128.
        QCOMPARE(colorFromStored(32768), QColor(0, 128, 0));
        // Three different bytes expose a swapped order: 0x56 is the low byte and becomes red, 0x34
        // green, 0x12 blue. The next check turns the same colour back into the same number.
        QCOMPARE(colorFromStored(0x123456), QColor(0x56, 0x34, 0x12));
        QCOMPARE(storedFromColor(QColor(0x56, 0x34, 0x12)), 0x123456);
    }

    // Every placement on a known desktop: the window takes the measured size
    // of the text and the placement's origin.
    void placement_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("widthLimit");
        QTest::addColumn<int>("expectedX");   // -1: from the block size
        QTest::addColumn<int>("expectedY");
        QTest::newRow("Top Left") << 0 << 1024 - 80 << 40 << 40;
        QTest::newRow("Top Right") << 1 << 1024 - 80 << -1 << 40;
        QTest::newRow("Down Left") << 2 << 1024 - 80 << 40 << -1;
        QTest::newRow("Down Right") << 3 << 1024 - 80 << -1 << -1;
        QTest::newRow("Center") << 4 << 1024 - 80 << -1 << -1;
        // Exact has no margin: the block starts at 300,200 and may reach the right edge, so its
        // limit is 1024 - 300 = 724.
        QTest::newRow("Exact") << 5 << 1024 - 300 << 300 << 200;
        // A position outside the known values is placed like Top Left, with the same limit and
        // origin.
        QTest::newRow("unknown value") << 9 << 1024 - 80 << 40 << 40;
    }
    void placement()
    {
        QFETCH(int, position);
        QFETCH(int, widthLimit);
        QFETCH(int, expectedX);
        QFETCH(int, expectedY);
        TOSD osd;
        // Replaced before anything is shown, so that the first placement already uses the fixed
        // desktop.
        osd.DesktopRect = [] { return kDesktop; };
        // The exact coordinates are set for every row. The rows other than "Exact" thereby show
        // that these values do not shift the margin placements.
        osd.SetExactLeft(300);
        osd.SetExactTop(200);
        osd.SetPosition(position);
        osd.SetAlignment(OsdAlignmentFor(position));
        // The long display time keeps the window up until all checks of the row are done.
        osd.ShowText(kText, 15000);

        QWidget *window = osd.Window();
        QVERIFY(osd.IsShowing());
        const QSize size = measured(osd, widthLimit);
        QCOMPARE(window->size(), size);
        const int w = size.width();
        const int h = size.height();
        QPoint expected(expectedX, expectedY);
        // For a block 200 wide the centred x would be (1024 - 200) / 2 = 412; the margin plays no
        // part here.
        if (position == TOSD::Center)
            expected = QPoint((1024 - w) / 2, (768 - h) / 2);
        // Placements at the right or bottom count back from the far edge: a block 200 wide starts
        // at 1024 - 200 - 40 = 784.
        if (expectedX < 0 && position != TOSD::Center)
            expected.setX(1024 - w - 40);
        if (expectedY < 0 && position != TOSD::Center)
            expected.setY(768 - h - 40);
        QCOMPARE(window->pos(), expected);
        // The static calculation must give the point at which the window really stands, so the two
        // cannot drift apart.
        QCOMPARE(TOSD::Origin(position, kDesktop, size, 300, 200), expected);
    }

    void originOnShiftedDesktop()
    {
        // The desktop's own origin is added to the offsets: 800 - 200 - 40 = 560 and 600 - 100 -
        // 40 = 460, so the block lands at 660,510. Without it, a desktop that does not start at
        // 0,0 would be missed.
        QCOMPARE(TOSD::Origin(TOSD::DownRight, QRect(100, 50, 800, 600), QSize(200, 100), 0, 0), QPoint(100 + 560, 50 + 460));
        // Odd leftovers are cut: (801 - 200) / 2 gives 300 and (601 - 100) / 2 gives 250.
        QCOMPARE(TOSD::Origin(TOSD::Center, QRect(0, 0, 801, 601), QSize(200, 100), 0, 0), QPoint(300, 250));
    }

    // The same text again renews only the display time: no move, no resize.
    void sameTextTwice()
    {
        TOSD osd;
        osd.DesktopRect = [] { return kDesktop; };
        osd.SetPosition(TOSD::DownRight);
        osd.ShowText(kText, 15000);
        const QRect before = osd.Window()->geometry();
        GeometryCounter counter;
        // Installed after the first ShowText, so the events of the initial placement are not
        // counted.
        osd.Window()->installEventFilter(&counter);
        osd.ShowText(kText, 15000);
        // Delivers events still waiting in the queue; without this a late move or resize could
        // escape the count.
        QCoreApplication::processEvents();
        QCOMPARE(osd.Window()->geometry(), before);
        QCOMPARE(counter.moves, 0);
        QCOMPARE(counter.resizes, 0);
        QVERIFY(osd.IsShowing());
    }

    // Moving between the margin placements keeps the size; choosing the
    // current placement does nothing; "Exact" measures with its own limit.
    void placementChanges()
    {
        TOSD osd;
        osd.DesktopRect = [] { return kDesktop; };
        // Sixty words make one line of 299 characters, too long for the 944 limit, so the block's
        // size depends on the limit in force.
        const QString longLine = QStringLiteral("word ").repeated(60).trimmed();
        osd.ShowText(longLine, 15000);
        const QSize wide = osd.Window()->size();
        QVERIFY(wide.width() <= 1024 - 80);
        // No position has been set yet, so this is the default one, the top-left margin.
        QCOMPARE(osd.Window()->pos(), QPoint(40, 40));

        GeometryCounter counter;
        osd.Window()->installEventFilter(&counter);
        osd.SetPosition(TOSD::TopLeft);
        QCoreApplication::processEvents();
        QCOMPARE(counter.moves + counter.resizes, 0);

        // All margin placements share the limit of 944, so the wrapping and with it the size stay
        // as they were.
        osd.SetPosition(TOSD::DownRight);
        QCOMPARE(osd.Window()->size(), wide);
        QCOMPARE(osd.Window()->pos(), QPoint(1024 - wide.width() - 40, 768 - wide.height() - 40));

        // Set ahead of the switch to Exact, so that the switch goes straight to 700,10.
        osd.SetExactLeft(700);
        osd.SetExactTop(10);
        osd.SetPosition(TOSD::Exact);
        QCOMPARE(osd.Window()->pos(), QPoint(700, 10));
        // The limit drops from 944 to 1024 - 700 = 324. The same words need more lines, hence the
        // greater height checked next.
        QVERIFY(osd.Window()->width() <= 1024 - 700);
        QVERIFY(osd.Window()->height() > wide.height());
        QCOMPARE(osd.Window()->size(), measured(osd, 1024 - 700));

        // While Exact is in force a new left edge acts at once: the block moves and is measured
        // again, now with 1024 - 500 = 524.
        osd.SetExactLeft(500);
        QCOMPARE(osd.Window()->pos(), QPoint(500, 10));
        QCOMPARE(osd.Window()->size(), measured(osd, 1024 - 500));
    }

    // A line wider than the desktop wraps at words and the block grows.
    void wrapsLongLines()
    {
        TOSD osd;
        osd.DesktopRect = [] { return QRect(0, 0, 400, 300); };
        osd.ShowText(QStringLiteral("14:05\r"), 15000);
        const QSize oneLine = osd.Window()->size();
        osd.ShowText(QStringLiteral("Equilibrium moisture content of the wood in the kiln\r"), 15000);
        QVERIFY(osd.Window()->width() <= 400 - 80);
        // The limit here is 400 - 80 = 320. Comparing with the height of a single line proves that
        // the text was wrapped and not cut off.
        QVERIFY(osd.Window()->height() >= 2 * oneLine.height());
    }

    // A new screen size places the block again.
    void screenSizeChange()
    {
        TOSD osd;
        QRect desktop = kDesktop;
        // Captured by reference, so the larger rectangle assigned below is what DisplayChange
        // finds.
        osd.DesktopRect = [&desktop] { return desktop; };
        osd.SetPosition(TOSD::DownRight);
        osd.ShowText(kText, 15000);
        const QSize size = osd.Window()->size();
        desktop = QRect(0, 0, 1920, 1080);
        // The short lines fit both limits, so the size stays and only the bottom-right origin
        // moves.
        osd.DisplayChange();
        QCOMPARE(osd.Window()->size(), size);
        QCOMPARE(osd.Window()->pos(), QPoint(1920 - size.width() - 40, 1080 - size.height() - 40));
    }

    void hidesWhenTimeIsUp()
    {
        TOSD osd;
        osd.ShowText(kText, 10);
        QVERIFY(osd.IsShowing());
        // Keeps the event loop running while it waits; the display's timer could not fire
        // otherwise.
        QTRY_VERIFY(!osd.IsShowing());
        // An empty text can be set, but shows nothing and keeps the place.
        const QRect before = osd.Window()->geometry();
        osd.SetText(QString());
        QCOMPARE(osd.Window()->geometry(), before);
    }

    // Frameless, on top, click-through, never focused, no task-bar entry;
    // the text is drawn in exactly the display's colour, with no blended
    // fringe, and only text pixels belong to the window.
    void windowAndDrawing()
    {
        TOSD osd;
        QWidget *window = osd.Window();
        const Qt::WindowFlags flags = window->windowFlags();
        for (Qt::WindowType flag : {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowTransparentForInput,
                                    Qt::WindowDoesNotAcceptFocus})
            QVERIFY(flags.testFlag(flag));
        // Compared as a whole type and not by testFlag, because Qt::Tool shares bits with other
        // window types.
        QCOMPARE(window->windowType(), Qt::Tool);
        QVERIFY(window->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
        // Building the display and asking for its window must not show it; ShowText does that.
        QVERIFY(!window->isVisible());

        const QFont chosen(QStringLiteral("DejaVu Sans"), 30);
        osd.SetFont(&chosen);
        // The chosen font does not ask for this strategy, so the display must add it itself.
        // Smoothed letter edges would be blended colours and fail the pixel check below.
        QCOMPARE(osd.Font().styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
        osd.SetColor(QColor(255, 0, 255));
        osd.ShowText(QStringLiteral("23.5\u00B0C\r"), 15000);
        QVERIFY(window->isVisible());
        QVERIFY(!window->isActiveWindow());

        // ARGB32 holds colours not multiplied by alpha, so a pixel can be compared with the
        // display's colour directly.
        const QImage image = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int textPixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) == 0)
                    continue;
                QCOMPARE(QColor::fromRgba(pixel), QColor(255, 0, 255));
                ++textPixels;
            }
        // Guards the loop above, which would also pass on an empty picture.
        QVERIFY(textPixels > 50);
        const QRegion mask = window->mask();
        QVERIFY(!mask.isEmpty());
        QVERIFY(window->rect().contains(mask.boundingRect()));
        // More than one rectangle means that the mask follows the letters and is not simply the
        // block's box.
        QVERIFY(mask.rectCount() > 1);
    }

    // The ring: the block grows by it on each side, light letters get a
    // black ring and dark ones a white ring, and the mask lets it through.
    void outline_data()
    {
        QTest::addColumn<QColor>("letters");
        QTest::addColumn<QColor>("ring");
        QTest::newRow("green letters") << QColor(0, 255, 0) << QColor(Qt::black);
        QTest::newRow("yellow letters") << QColor(255, 255, 0) << QColor(Qt::black);
        QTest::newRow("dark green letters") << QColor(0, 128, 0) << QColor(Qt::white);
        QTest::newRow("navy letters") << QColor(0, 0, 128) << QColor(Qt::white);
    }
    void outline()
    {
        QFETCH(QColor, letters);
        QFETCH(QColor, ring);
        TOSD osd;
        osd.DesktopRect = [] { return kDesktop; };
        const QFont chosen(QStringLiteral("DejaVu Sans"), 30);
        osd.SetFont(&chosen);
        osd.SetColor(letters);
        osd.ShowText(kText, 15000);
        QWidget *window = osd.Window();
        // Taken while the ring is still off, as the base for the growth checked below.
        const QSize plain = window->size();
        const int plainMask = window->mask().boundingRect().width() * window->mask().boundingRect().height();
        // Switched on while the text is showing; size, mask and drawing must follow without
        // another ShowText.
        osd.SetOutline(true);
        QCOMPARE(osd.OutlineColor(), ring);
        QCOMPARE(window->size(), plain + QSize(2 * TOSD::kOutline, 2 * TOSD::kOutline));
        QVERIFY(window->mask().boundingRect().width() * window->mask().boundingRect().height() > plainMask);

        const QImage image = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int letterPixels = 0, ringPixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = QColor::fromRgba(image.pixel(x, y));
                if (pixel.alpha() == 0)
                    continue;
                letterPixels += pixel == letters;
                ringPixels += pixel == ring;
                // Each visible pixel is either letter or ring; a mixed colour would show up as a
                // fringe.
                QVERIFY(pixel == letters || pixel == ring);
            }
        QVERIFY(letterPixels > 50);
        // A ring drawn around thin strokes covers a good part of their area. This bound fails when
        // just a few stray ring pixels are drawn.
        QVERIFY(ringPixels > letterPixels / 2);
    }

    void defaultFont()
    {
        TOSD osd;
        QCOMPARE(osd.Font().family(), QStringLiteral("Verdana"));
        QCOMPARE(osd.Font().pointSize(), 18);
        QVERIFY(osd.Font().bold());
        // A null font is allowed and means the default font.
        osd.SetFont(nullptr);
        QCOMPARE(osd.Font(), TOSD::DefaultFont());
        QCOMPARE(osd.Color(), QColor(0, 255, 0));
        QCOMPARE(osd.Position(), 0);
    }
};

QTEST_MAIN(TestOsd)
#include "tst_osd.moc"
