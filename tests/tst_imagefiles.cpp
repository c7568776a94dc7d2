// The configuration image and the file routines under the BIN and
// parameter files, without any window.
#include "FileSizeLimit.h"
#include "SpecialFiles.h"
#include "TestFiles.h"
#include "settings/ZavError.h"
#include "image/ConfigImage.h"
#include "image/ImageFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>


namespace {
// Copies the page into a QByteArray, so two pages can be compared by content in one QCOMPARE.
QByteArray pageBytes(const ConfigImage &image, int page)
{
    return QByteArray(reinterpret_cast<const char *>(image.page(page)), kPageSize);
}

// Runs the action and returns the text of the ZavError it throws, or a null string if it throws
// nothing. Exceptions of other types pass through to the caller.
QString threw(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ZavError &e) {
        return e.text();
    }
    return QString();
}

} // namespace

// Tests the image's addressing and checksums in memory, then the file routines on real files,
// mostly in a temporary folder of each test's own. Saving is tested in two parts: SaveWithBackup
// moves the old file aside and then calls the writer passed to it, here WriteFileReplacing or a
// lambda that only sets a flag. The failure tests look at what is left on disk as well as at the
// error text.
class TestImageFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsAllZero()
    {
        ConfigImage image;
        QVERIFY(std::all_of(image.EEBuffer.begin(), image.EEBuffer.end(), [](uint8_t b) { return b == 0; }));
        QCOMPARE(image.CharsPageCopy, PageBuffer{});
        QCOMPARE(image.ProgramPageCopy, PageBuffer{});
    }

    void blocksAndPagesAddressTheRightBytes()
    {
        ConfigImage image;
        // Modulo 256, i * 7 repeats every 256 bytes; adding the page number makes the same offset
        // differ from page to page. Page 3, for instance, starts with the value 3.
        for (int i = 0; i < kImageSize; ++i)
            image.EEBuffer[size_t(i)] = uint8_t(i * 7 + i / 512);

        // The arguments are page and offset within the page: page 3 at offset 256 covers image
        // bytes 1792 to 2047.
        BlockBuffer block{};
        image.CopyBlockFromImage(block, 3, 256);
        QCOMPARE(block[0], image.EEBuffer[3 * 512 + 256]);
        QCOMPARE(block[255], image.EEBuffer[3 * 512 + 511]);

        // Writes the first half of page 31. The byte before it belongs to page 30 and the byte
        // after it to the second half of page 31; both must keep their pattern.
        block.fill(0xA5);
        image.CopyBlockToImage(block, 31, 0);
        QCOMPARE(image.EEBuffer[31 * 512 - 1], uint8_t((31 * 512 - 1) * 7 + 30));
        QCOMPARE(image.EEBuffer[31 * 512], uint8_t(0xA5));
        QCOMPARE(image.EEBuffer[31 * 512 + 255], uint8_t(0xA5));
        QCOMPARE(image.EEBuffer[31 * 512 + 256], uint8_t((31 * 512 + 256) * 7 + 31));

        PageBuffer page{};
        image.ReadImagePage(7, page);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(page.data()), kPageSize), pageBytes(image, 7));
        // The first byte of page 1 must keep its pattern value, which shows that the write to page
        // 0 stopped after 512 bytes.
        page.fill(0x11);
        image.WriteImagePage(0, page);
        QCOMPARE(pageBytes(image, 0), QByteArray(kPageSize, char(0x11)));
        QCOMPARE(image.EEBuffer[512], uint8_t(512 * 7 + 1));
    }

    void pageChecksum_data()
    {
        QTest::addColumn<int>("fill");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("expected");
        // The checksum is the XOR of the bytes from start up to, but not including, end, and is
        // stored at end. Offsets 0 to 510 are 511 bytes, so one 0xFF is left over; with the last
        // byte included the result would be 0.
        QTest::newRow("all 0xFF, odd count") << 0xFF << 0 << 511 << 0xFF;
        QTest::newRow("all zero") << 0x00 << 0 << 511 << 0x00;
        QTest::newRow("even count cancels") << 0x5A << 0 << 10 << 0x00;
        // An empty range has the XOR 0, and that is still stored, replacing the 0x77 at offset 20.
        QTest::newRow("end not above start") << 0x77 << 20 << 20 << 0x00;
    }
    void pageChecksum()
    {
        QFETCH(int, fill);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, expected);
        ConfigImage image;
        std::fill(image.page(29), image.page(29) + kPageSize, uint8_t(fill));
        image.EEBuffer[29 * 512 - 1] = 0x33;     // neighbours stay out of it
        image.EEBuffer[30 * 512] = 0x44;
        image.PageChecksum(29, start, end);
        QCOMPARE(int(image.page(29)[end]), expected);
        QCOMPARE(image.EEBuffer[30 * 512], uint8_t(0x44));
    }

    // Storing the XOR of bytes 0 to 510 in byte 511 makes the XOR of the whole page 0, so a page
    // can be verified without treating its last byte specially. Whatever byte 511 held before is
    // lost.
    void checksumMakesThePageXorZero()
    {
        ConfigImage image;
        for (int i = 0; i < kPageSize; ++i)
            image.page(28)[i] = uint8_t(i * 31 + 5);
        image.PageChecksum(28, 0, 511);
        uint8_t x = 0;
        for (int i = 0; i < kPageSize; ++i)
            x ^= image.page(28)[i];
        QCOMPARE(x, uint8_t(0));
    }

    void fillTouchesEveryByte()
    {
        ConfigImage image;
        // The value 1 is neither the initial 0 nor the fill value, so a change to the copy from
        // either source would show.
        image.CharsPageCopy.fill(1);
        image.Fill(0xFF);
        QVERIFY(std::all_of(image.EEBuffer.begin(), image.EEBuffer.end(), [](uint8_t b) { return b == 0xFF; }));
        QCOMPARE(image.CharsPageCopy[0], uint8_t(1));   // copies are refreshed by their callers
    }

    // Only the last extension of the file name is replaced, and dots in folder names do not count.
    // Names that differ only in that extension share one backup: x.bin and x.val both give x.BAK.
    void backupFileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("extension replaced") << "/d/x.bin" << "/d/x.BAK";
        QTest::newRow("val file") << "/d/x.val" << "/d/x.BAK";
        QTest::newRow("no extension") << "/d/x" << "/d/x.BAK";
        QTest::newRow("last extension only") << "/d/x.tar.bin" << "/d/x.tar.BAK";
        QTest::newRow("dot in folder") << "/d.old/x" << "/d.old/x.BAK";
    }
    void backupFileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(BackupFileName(path), expected);
    }

    // At most maxSize bytes are read and the number read is returned. A longer file is cut off
    // without an error, and an empty file gives 0.
    void readFileInto_data()
    {
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<int>("maxSize");
        QTest::addColumn<int>("expected");
        QTest::newRow("shorter file") << 700 << 1024 << 700;
        QTest::newRow("longer file") << 2000 << 512 << 512;
        QTest::newRow("empty file") << 0 << 512 << 0;
    }
    void readFileInto()
    {
        QFETCH(int, fileSize);
        QFETCH(int, maxSize);
        QFETCH(int, expected);
        QTemporaryDir dir;
        QByteArray contents(fileSize, Qt::Uninitialized);
        // A period of 251 does not line up with 256 or 512, so data read from a wrong block offset
        // would not match.
        for (int i = 0; i < fileSize; ++i)
            contents[i] = char(i % 251);
        writeAll(dir.filePath("f.bin"), contents);
        // One byte more than the largest maxSize in the table, so that a write past the end lands
        // inside the array and can be seen.
        QByteArray target(1024 + 1, char(0xEE));
        QCOMPARE(int(ReadFileInto(dir.filePath("f.bin"), reinterpret_cast<uint8_t *>(target.data()), maxSize)),
                 expected);
        QCOMPARE(target.left(expected), contents.left(expected));
        // Everything after the bytes read must still hold the marker; the rest of the buffer is
        // not cleared for a short file.
        QVERIFY(target.mid(expected).count(char(0xEE)) == target.size() - expected);
    }

    void readingAMissingFileNamesIt()
    {
        uint8_t byte = 0;
        QVERIFY(threw([&] { ReadFileInto(QStringLiteral("/nonexistent/x.bin"), &byte, 1); })
                    .contains(QStringLiteral("/nonexistent/x.bin")));
    }

    // Each save turns the current file into x.BAK and drops the backup before it, so just one
    // older generation exists. After the third save the bytes 1, 2, 3 are gone.
    void saveMakesTheBackupChain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("x.bin");
        const uint8_t first[3] = {1, 2, 3};
        const uint8_t second[2] = {4, 5};
        const uint8_t third[1] = {6};

        SaveWithBackup(path, [&] { WriteFileReplacing(path, first, 3); });
        QCOMPARE(readAll(path), QByteArray("\x01\x02\x03"));
        QVERIFY(!QFile::exists(dir.filePath("x.BAK")));     // nothing to keep yet

        SaveWithBackup(path, [&] { WriteFileReplacing(path, second, 2); });
        QCOMPARE(readAll(path), QByteArray("\x04\x05"));
        QCOMPARE(readAll(dir.filePath("x.BAK")), QByteArray("\x01\x02\x03"));

        SaveWithBackup(path, [&] { WriteFileReplacing(path, third, 1); });
        QCOMPARE(readAll(path), QByteArray("\x06"));
        QCOMPARE(readAll(dir.filePath("x.BAK")), QByteArray("\x04\x05"));
        // QDir::Hidden includes names that start with a dot, so a leftover temporary file would be
        // counted too.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void backupThatCannotBeDeletedStopsBeforeAnyChange()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("x.bin");
        writeAll(path, "old");
        // A folder that is not empty cannot be removed by a plain delete, which makes this failure
        // happen whatever rights the test runs with.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("x.BAK/inside")));
        bool written = false;
        QCOMPARE(threw([&] { SaveWithBackup(path, [&] { written = true; }); }),
                 QStringLiteral("Unable to delete backup file."));
        // The old backup has to go before the current file is renamed. Stopping at that point
        // leaves both the file and the obstacle as they were, and the writer is not called.
        QVERIFY(!written);
        QCOMPARE(readAll(path), QByteArray("old"));
        QVERIFY(QFileInfo(dir.filePath("x.BAK/inside")).isDir());
    }

    // A name ending in .BAK would become its own backup at the next save:
    // refused whether or not the file exists yet.
    void backupNameIsRefused_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("existing file") << true;
        QTest::newRow("new file") << false;
    }
    void backupNameIsRefused()
    {
        QFETCH(bool, exists);
        QTemporaryDir dir;
        const QString path = dir.filePath("x.BAK");
        if (exists)
            writeAll(path, "only copy");
        bool written = false;
        QCOMPARE(threw([&] { SaveWithBackup(path, [&] { written = true; }); }),
                 QStringLiteral("A file ending in .BAK would be replaced by its own backup; choose another name."));
        // The name is checked before the writer runs. For a new file this also means that nothing
        // is created.
        QVERIFY(!written);
        QCOMPARE(readAll(path), exists ? QByteArray("only copy") : QByteArray());
        QCOMPARE(QFile::exists(path), exists);
    }

    // Anything but a regular file is refused for reading and for saving,
    // and left as it is.
    void onlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("save");
        // Each kind is tried for reading and for saving, as the two go through different routines
        // that must refuse with the same message.
        for (const bool save : {false, true}) {
            const char *verb = save ? "save" : "read";
            QTest::addRow("%s FIFO", verb) << "a FIFO (named pipe)" << save;
            QTest::addRow("%s device node", verb) << "a character device node" << save;
            QTest::addRow("%s folder", verb) << "a folder" << save;
        }
    }
    void onlyRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(bool, save);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.bin"));
        QString why;
        // Creating some kinds, such as a device node, can need rights the test does not have; the
        // row is then skipped with the reason instead of failing.
        if (!makeNonRegular(kind, path, why))
            QSKIP(qPrintable(why));
        const QFileInfo before(path);
        // Serves as the source when saving and as the target when reading.
        uint8_t bytes[4] = {1, 2, 3, 4};
        // The type must be checked before the file is opened: opening a FIFO for reading normally
        // waits for a writer, so the test would hang instead of getting an error.
        const QString error = threw([&] {
            if (save)
                SaveWithBackup(path, [&] { WriteFileReplacing(path, bytes, 4); });
            else
                ReadFileInto(path, bytes, 4);
        });
        QCOMPARE(error, path + QStringLiteral(" is ") + kind + QStringLiteral(", not a regular file."));
        const QFileInfo after(path);
        QCOMPARE(after.isFile(), before.isFile());
        QCOMPARE(after.isDir(), before.isDir());
        // A refused save must not have moved the node to the backup name either.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.BAK"))));
    }

    // A link to a regular file counts as regular, for reading and for saving. The backup is named
    // after the link, not after its target: link.BAK, not real.BAK.
    void symbolicLinksKeepWorking()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("real.bin"));
        const QString link = dir.filePath(QStringLiteral("link.bin"));
        writeAll(target, "abc");
        QVERIFY(QFile::link(target, link));
        uint8_t bytes[3] = {};
        QCOMPARE(ReadFileInto(link, bytes, 3), int64_t(3));
        QCOMPARE(bytes[2], uint8_t('c'));
        const uint8_t fresh[2] = {7, 8};
        SaveWithBackup(link, [&] { WriteFileReplacing(link, fresh, 2); });
        QCOMPARE(readAll(link), QByteArray("\x07\x08"));
        QCOMPARE(readAll(dir.filePath(QStringLiteral("link.BAK"))), QByteArray("abc"));
    }

    // The extension comes from the pattern in the filter's brackets and is added only if the file
    // name has none of its own. A dot in a folder name does not count as an extension, and the
    // pattern * adds nothing.
    void filterExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bin added") << "/d/test1" << "Bin file (*.bin)" << "/d/test1.bin";
        QTest::newRow("val added") << "/d/hall" << "Val file (*.val)" << "/d/hall.val";
        QTest::newRow("log added") << "/d/night" << "Log file (*.log)" << "/d/night.log";
        QTest::newRow("own extension kept") << "/d/test1.dat" << "Bin file (*.bin)" << "/d/test1.dat";
        QTest::newRow("dot in folder only") << "/d.x/test1" << "Bin file (*.bin)" << "/d.x/test1.bin";
        QTest::newRow("filter without extension") << "/d/test1" << "All files (*)" << "/d/test1";
    }
    void filterExtension()
    {
        QFETCH(QString, path);
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(WithFilterExtension(path, filter), expected);
    }

    // A full disk: the save fails naming the file, the old contents stay as
    // the backup and no partial file is left.
    void fullDiskKeepsTheOldFileAsBackup()
    {
        // Mounting a file system usually needs special rights, so the test is skipped where that
        // fails.
        TmpfsMount disk(64);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.why()));
        const QString path = disk.filePath(QStringLiteral("x.bin"));
        // The old file has to be written before the disk is filled, or there would be no room for
        // it.
        writeAll(path, "good");
        disk.fillUp();
        const QByteArray image(16384, 'n');
        const QString error = threw([&] {
            SaveWithBackup(path, [&] {
                WriteFileReplacing(path, reinterpret_cast<const uint8_t *>(image.constData()), image.size());
            });
        });
        QVERIFY2(error.contains(path), qPrintable(error));
        QCOMPARE(readAll(disk.filePath(QStringLiteral("x.BAK"))), QByteArray("good"));
        // The old file was already renamed when the write failed, and it is not renamed back.
        // After such a failure the contents exist only under the backup name.
        QVERIFY(!QFile::exists(path));
    }

    // The same outcome as on a full disk, but reached by limiting the file size, so it needs no
    // mount: 1024 bytes are written against a limit of 100.
    void failedWriteKeepsTheOldFileAsBackup()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("x.bin");
        writeAll(path, "good");
        const QByteArray big(1024, 'n');
        // Declared outside the inner block because the limit's lifetime ends with that block,
        // before the checks below run.
        QString error;
        {
            FileSizeLimit limit(100);
            error = threw([&] {
                SaveWithBackup(path, [&] {
                    WriteFileReplacing(path, reinterpret_cast<const uint8_t *>(big.constData()), big.size());
                });
            });
        }
        QVERIFY2(error.contains(path), qPrintable(error));
        QCOMPARE(readAll(dir.filePath("x.BAK")), QByteArray("good"));
        QVERIFY(!QFile::exists(path));
        // no half-written temporary is left behind either
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("x.BAK")});
    }
};

// Creates a QCoreApplication without any GUI, so the tests also run where there is no display.
QTEST_GUILESS_MAIN(TestImageFiles)
#include "tst_imagefiles.moc"
