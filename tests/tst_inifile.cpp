/*
 * Checks TIniFile against real files on disk: how it reads numbers, booleans and text, and which
 * bytes its writes leave behind. A typical test puts a known text in a file, opens a TIniFile on
 * the path, calls the Write methods and then UpdateFile, and compares the file's bytes with the
 * expected ones. Failure cases go through threw, which turns a ZavError into its text, so that the
 * error and the file content can be checked together. Small files share one temporary folder,
 * while tests that change permissions or fill a disk use a place of their own.
 */
#include "FileAccessAsNobody.h"
#include "SpecialFiles.h"
#include "TestFiles.h"
#include "settings/IniFile.h"
#include "settings/ZavError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestIniFile : public QObject {
    Q_OBJECT

private:
    // Shared by the whole run, since Qt Test calls the test functions on one object. A file left
    // by one test is still there for the next.
    QTemporaryDir m_dir;
    // Opening with WriteOnly truncates, so nothing of an earlier row remains. f closes as it goes
    // out of scope, which flushes the text before the caller opens the path. A second call
    // replaces the file behind a path returned earlier.
    QString write(const QByteArray &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("t.ini"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }

    // Gives the text of the ZavError thrown by the action, or a null string when it returns
    // normally, so callers take an empty result as success. Other exception types are not caught
    // here.
    static QString threw(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const ZavError &e) {
            return e.text();
        }
        return QString();
    }

private Q_SLOTS:
    void readInteger_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << "100" << 100;
        QTest::newRow("hex 0x") << "0x64" << 100;
        QTest::newRow("hex 0X") << "0X64" << 100;
        QTest::newRow("hex dollar") << "$64" << 100;
        // The test passes -7 as the default, a number that none of the valid rows yields, so -7
        // means the text was refused as a whole. 12ab likewise gives -7 and not 12.
        QTest::newRow("bare 0x is no number") << "0x" << -7;
        QTest::newRow("letters") << "abc" << -7;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("trailing garbage") << "12ab" << -7;
        QTest::newRow("empty") << "" << -7;
        QTest::newRow("too large") << "99999999999" << -7;
        // Eight hex digits are taken as a 32-bit pattern, so $FFFFFFFF is -1 in two's complement.
        // The decimal 99999999999 in the row above does not fit in 32 bits and gives the default
        // instead of wrapping.
        QTest::newRow("hex pattern") << "$FFFFFFFF" << -1;
    }
    void readInteger()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        TIniFile ini(write("[S]\nKey=" + text.toUtf8() + "\n"));
        QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("Key"), -7), expected);
    }

    void namesIgnoreCase()
    {
        TIniFile ini(write("[comm]\naddress=5\n"));
        QVERIFY(ini.SectionExists(QStringLiteral("COMM")));
        QCOMPARE(ini.ReadInteger(QStringLiteral("Comm"), QStringLiteral("Address"), 0), 5);
        // The key is written in another spelling than the file has. Were it added as a second key,
        // the first would still hold 5 and the read below would find that, because the first of
        // repeated keys wins.
        ini.WriteInteger(QStringLiteral("COMM"), QStringLiteral("ADDRESS"), 6);
        ini.UpdateFile();
        TIniFile again(ini.FileName());
        QCOMPARE(again.ReadInteger(QStringLiteral("comm"), QStringLiteral("address"), 0), 6);
    }

    void booleansAndLongStrings()
    {
        TIniFile ini(write("[S]\nOn=7\nOff=0\nBad=x\nLong=" + QByteArray(3000, 'a') + "\n"));
        // For On and Off the default is the opposite of the expected answer, so the result must
        // come from the file. Bad=x is no number, and there the default true has to come back.
        QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("On"), false), true);
        QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("Off"), true), false);
        QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("Bad"), true), true);
        QCOMPARE(ini.ReadString(QStringLiteral("S"), QStringLiteral("Long"), QString()).size(), 2047);
        ini.WriteBool(QStringLiteral("S"), QStringLiteral("New"), true);
        ini.UpdateFile();
        QVERIFY(TIniFile(ini.FileName()).ReadString(QStringLiteral("S"), QStringLiteral("New"), QString()) == "1");
    }

    // A folder that refuses a new file, so no temporary file beside the
    // settings: a file that may be written is rewritten in place (a key
    // added); one that may not is an error naming it, and stays as it was.
    void readOnlyFolder_data()
    {
        QTest::addColumn<bool>("fileWritable");
        QTest::newRow("writable file") << true;
        QTest::newRow("read-only file") << false;
    }
    void readOnlyFolder()
    {
        QFETCH(bool, fileWritable);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("settings"));
        QVERIFY(QDir().mkdir(folder));
        const QString path = folder + QStringLiteral("/zudured.cli");
        // The file is made while the folder still accepts new entries; the folder loses its write
        // permission last.
        writeAll(path, "[S]\nA=1\n");
        const auto readable = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        const auto enterable = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        const auto writable = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        // QTemporaryDir makes its folder accessible to the owner alone. Reading and entering are
        // opened to others here, or another user could not reach the path and the test would fail
        // for the wrong reason.
        QVERIFY(QFile::setPermissions(dir.path(), readable | enterable));
        QVERIFY(QFile::setPermissions(path, fileWritable ? readable | writable : readable));
        QVERIFY(QFile::setPermissions(folder, readable | enterable));

        QString error;
        {
            // Covers opening, changing and saving. ini is declared after it and so destroyed
            // before it, and the permissions are put back once the block has ended.
            const FileAccessAsNobody nobody;
            TIniFile ini(path);
            ini.WriteInteger(QStringLiteral("S"), QStringLiteral("B"), 2);
            error = threw([&] { ini.UpdateFile(); });
        }
        // Write permission goes back before the first check, since a failing QCOMPARE returns from
        // the function at once and QTemporaryDir could not then delete the tree.
        QFile::setPermissions(folder, readable | enterable | QFileDevice::WriteOwner);
        QFile::setPermissions(dir.path(), readable | enterable | QFileDevice::WriteOwner);

        // Hidden files are listed as well, so a temporary file left behind under a dotted name
        // would be noticed.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("zudured.cli")});
        if (fileWritable) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(readAll(path), QByteArray("[S]\nA=1\nB=2\n"));
        } else {
            QCOMPARE(error, QStringLiteral("Unable to write to %1: Permission denied").arg(path));
            QCOMPARE(readAll(path), QByteArray("[S]\nA=1\n"));
        }
    }

    // In place on a full disk: the room is not there, and the file stays
    // whole as it was.
    void readOnlyFolderOnAFullDisk()
    {
        TmpfsMount disk(64);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.why()));
        const QString folder = disk.filePath(QStringLiteral("settings"));
        QVERIFY(QDir().mkdir(folder));
        const QString path = folder + QStringLiteral("/zudured.cli");
        writeAll(path, "[S]\nA=1\n");
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                                | QFileDevice::WriteOther));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                  | QFileDevice::ExeOther));
        // Filled after the settings file exists, as there would be no room to create it
        // afterwards.
        disk.fillUp();

        QString error;
        {
            const FileAccessAsNobody nobody;
            TIniFile ini(path);
            ini.WriteString(QStringLiteral("S"), QStringLiteral("Long"), QString(8192, QLatin1Char('x')));
            error = threw([&] { ini.UpdateFile(); });
        }
        QCOMPARE(error, QStringLiteral("Unable to write to %1: No space left on device").arg(path));
        QCOMPARE(readAll(path), QByteArray("[S]\nA=1\n"));
    }

    // Lines end in LF, CR LF or CR; what the reader does not change is
    // written back as it stood, with the same line ends.
    void lineEndsCommentsAndForeignKeysKept_data()
    {
        QTest::addColumn<QByteArray>("eol");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("CR") << QByteArray("\r");
    }
    void lineEndsCommentsAndForeignKeysKept()
    {
        QFETCH(QByteArray, eol);
        // The empty last element makes join finish the file with a line end. Without it the last
        // line, Foreign=1, would be unterminated.
        const QByteArrayList before{"; written by hand", "[Comm]", "COMPort=/dev/ttyUSB3", "  Extra = kept ",
                                    "# not a key", "", "[Mine]", "Foreign=1", ""};
        const QString path = write(before.join(eol));
        TIniFile ini(path);
        QCOMPARE(ini.ReadString(QStringLiteral("Comm"), QStringLiteral("COMPort"), QString()),
                 QStringLiteral("/dev/ttyUSB3"));
        QCOMPARE(ini.ReadString(QStringLiteral("Comm"), QStringLiteral("Extra"), QString()), QStringLiteral("kept"));
        ini.WriteString(QStringLiteral("Comm"), QStringLiteral("COMPort"), QStringLiteral("/dev/ttyS0"));
        ini.WriteInteger(QStringLiteral("Comm"), QStringLiteral("Address"), 2);
        ini.WriteInteger(QStringLiteral("Block"), QStringLiteral("Start"), 28);
        ini.UpdateFile();
        // the new key after the section's last entry, the new section at the end
        const QByteArrayList after{"; written by hand", "[Comm]", "COMPort=/dev/ttyS0", "  Extra = kept ",
                                   "Address=2", "# not a key", "", "[Mine]", "Foreign=1", "", "[Block]", "Start=28", ""};
        QCOMPARE(readAll(path), after.join(eol));
    }

    void newFileHasOneBlankLineBetweenSections()
    {
        const QString path = m_dir.filePath(QStringLiteral("new.ini"));
        QFile::remove(path);
        TIniFile ini(path);
        ini.WriteInteger(QStringLiteral("A"), QStringLiteral("x"), 1);
        ini.WriteInteger(QStringLiteral("B"), QStringLiteral("y"), 2);
        // Section A is written again after B was begun. z=3 belongs below x=1, so the expected
        // text has one [A] and not a second one at the end.
        ini.WriteInteger(QStringLiteral("A"), QStringLiteral("z"), 3);
        ini.UpdateFile();
        QCOMPARE(readAll(path), QByteArray("[A]\nx=1\nz=3\n\n[B]\ny=2\n"));
    }

    // A file that is not valid UTF-8 is an 8-bit file and stays one.
    void encodingIsKept_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("expected");
        // The byte E9 followed by a line end is not a valid UTF-8 sequence, so the file is taken
        // as 8-bit and U+00E9 goes out as the single byte E9 again. In the next row the same
        // character is C3 A9.
        QTest::newRow("Latin-1 stays Latin-1")
            << QByteArray("[Config]\r\nCaption=Sala \xE9\r\n") << QStringLiteral("Sala \u00E9")
            << QStringLiteral("/home/ren\u00E9") << QByteArray("[Config]\r\nCaption=Sala \xE9\r\nLastOpenFolder=/home/ren\xE9\r\n");
        QTest::newRow("UTF-8 stays UTF-8")
            << QByteArray("[Config]\nCaption=Sala \xC3\xA9\n") << QStringLiteral("Sala \u00E9")
            << QStringLiteral("/home/ren\u00E9") << QByteArray("[Config]\nCaption=Sala \xC3\xA9\nLastOpenFolder=/home/ren\xC3\xA9\n");
        // The mark EF BB BF stands before the first section header. It must not become part of the
        // name, or Config would not be found, and it must come back when the file is saved.
        QTest::newRow("UTF-8 with byte order mark")
            << QByteArray("\xEF\xBB\xBF[Config]\nCaption=x\n") << QStringLiteral("x")
            << QStringLiteral("\u00E9") << QByteArray("\xEF\xBB\xBF[Config]\nCaption=x\nLastOpenFolder=\xC3\xA9\n");
        // A character beyond Latin-1 can only be kept as UTF-8, the whole file with it.
        QTest::newRow("Latin-1 with a character beyond it")
            << QByteArray("[Config]\nCaption=\xE9\n") << QStringLiteral("\u00E9")
            << QStringLiteral("\u20AC") << QByteArray("[Config]\nCaption=\xC3\xA9\nLastOpenFolder=\xE2\x82\xAC\n");
    }
    void encodingIsKept()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, caption);
        QFETCH(QString, written);
        QFETCH(QByteArray, expected);
        const QString path = write(text);
        TIniFile ini(path);
        QCOMPARE(ini.ReadString(QStringLiteral("Config"), QStringLiteral("Caption"), QString()), caption);
        ini.WriteString(QStringLiteral("Config"), QStringLiteral("LastOpenFolder"), written);
        ini.UpdateFile();
        QCOMPARE(readAll(path), expected);
    }

    // Repeated sections and keys: the first key wins, as the reader sees it,
    // and a change goes to that key.
    void firstOfRepeatedKeysWins()
    {
        const QString path = write("[S]\nA=1\nA=2\n[T]\nX=0\n[s]\nA=3\nB=4\n");
        TIniFile ini(path);
        QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("A"), 0), 1);
        // B is missing from the first [S] and is found in the later [s], so a lookup goes on
        // through sections of the same name, whatever their case.
        QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("B"), 0), 4);
        ini.WriteInteger(QStringLiteral("S"), QStringLiteral("A"), 5);
        // C is new and goes to the end of the first [S], after A=2, not behind B=4 in the repeated
        // section.
        ini.WriteInteger(QStringLiteral("S"), QStringLiteral("C"), 6);
        ini.UpdateFile();
        QCOMPARE(readAll(path), QByteArray("[S]\nA=5\nA=2\nC=6\n[T]\nX=0\n[s]\nA=3\nB=4\n"));
    }

    // Anything but a regular file is refused before it is opened: a FIFO
    // would block the read, a device node would be replaced by the write.
    void onlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "a FIFO (named pipe)";
        QTest::newRow("device node") << "a character device node";
        QTest::newRow("folder") << "a folder";
    }
    void onlyRegularFiles()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zudured.cli"));
        QString why;
        if (!makeNonRegular(kind, path, why))
            QSKIP(qPrintable(why));
        const QString expected = path + QStringLiteral(" is ") + kind + QStringLiteral(", not a regular file.");
        QCOMPARE(threw([&] { TIniFile ini(path); }), expected);
    }

    void symbolicLinkIsFollowed()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("real.cli"));
        const QString link = dir.filePath(QStringLiteral("link.cli"));
        writeAll(target, "[S]\nA=1\n");
        QVERIFY(QFile::link(target, link));
        TIniFile ini(link);
        QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("A"), 0), 1);
        ini.WriteInteger(QStringLiteral("S"), QStringLiteral("A"), 2);
        ini.UpdateFile();
        // Replacing the file under the link's own name would leave a plain file here and the
        // target unchanged. The link must survive and the new text land in real.cli.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readAll(target), QByteArray("[S]\nA=2\n"));
    }

    // A full disk: the write fails with the file's name and the old file
    // stays whole.
    void fullDiskKeepsTheOldFile()
    {
        TmpfsMount disk(64);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.why()));
        const QString path = disk.filePath(QStringLiteral("zudured.cli"));
        writeAll(path, "[S]\nA=1\n");
        disk.fillUp();
        TIniFile ini(path);
        ini.WriteString(QStringLiteral("S"), QStringLiteral("Long"), QString(8192, QLatin1Char('x')));
        const QString error = threw([&] { ini.UpdateFile(); });
        // Just the beginning is compared, so the cause given after the path is left open.
        QVERIFY2(error.startsWith(QStringLiteral("Unable to write to ") + path), qPrintable(error));
        QCOMPARE(readAll(path), QByteArray("[S]\nA=1\n"));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
