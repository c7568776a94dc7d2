#include "app/IniFile.h"
#include "app/ZavError.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestIniFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString write(const QByteArray &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("t.ini"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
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
        QTest::newRow("bare 0x is no number") << "0x" << -7;
        QTest::newRow("letters") << "abc" << -7;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("trailing garbage") << "12ab" << -7;
        QTest::newRow("empty") << "" << -7;
        QTest::newRow("too large") << "99999999999" << -7;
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
        ini.WriteInteger(QStringLiteral("COMM"), QStringLiteral("ADDRESS"), 6);
        ini.UpdateFile();
        TIniFile again(ini.FileName());
        QCOMPARE(again.ReadInteger(QStringLiteral("comm"), QStringLiteral("address"), 0), 6);
    }

    void booleansAndLongStrings()
    {
        TIniFile ini(write("[S]\nOn=7\nOff=0\nBad=x\nLong=" + QByteArray(3000, 'a') + "\n"));
        QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("On"), false), true);
        QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("Off"), true), false);
        QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("Bad"), true), true);
        QCOMPARE(ini.ReadString(QStringLiteral("S"), QStringLiteral("Long"), QString()).size(), 2047);
        ini.WriteBool(QStringLiteral("S"), QStringLiteral("New"), true);
        ini.UpdateFile();
        QVERIFY(TIniFile(ini.FileName()).ReadString(QStringLiteral("S"), QStringLiteral("New"), QString()) == "1");
    }

    void failedWriteNamesFileAndKeepsOldFile()
    {
        const QString path = write("[S]\nA=1\n");
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        TIniFile ini(path);
        ini.WriteInteger(QStringLiteral("S"), QStringLiteral("A"), 2);
        bool thrown = false;
        try {
            ini.UpdateFile();
        } catch (const ZavError &e) {
            thrown = e.text().contains(path);
        }
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!thrown && QFileInfo(m_dir.path()).isWritable())
            QSKIP("running with rights that ignore folder permissions");
        QVERIFY(thrown);
        QCOMPARE(TIniFile(path).ReadInteger(QStringLiteral("S"), QStringLiteral("A"), 0), 1);
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
