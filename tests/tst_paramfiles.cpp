// Parameter files (.val) through the real main controller, with the file
// dialogs answered by the test.
#include "ControllerFixture.h"
#include "DevicePeer.h"
#include "DeviceTestSupport.h"
#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "ZavWire.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QDir>
#include <QFile>
#include <QTest>


namespace {
using Params = std::array<uint8_t, 9>;

// Writes a parameter file into the fixture's home and loads it through
// "Load param"; returns its path.
QString loadParams(ControllerFixture &f, const QString &name, const QByteArray &text)
{
    const QString path = f.home() + QLatin1Char('/') + name;
    writeAll(path, text);
    // The answer is queued before the command runs because the dialog takes it during the trigger.
    // trigger() returns once the directly connected slots are done, so callers can check the
    // outcome at once.
    f.ui.openAnswers << path;
    f.form->MLoadParams->trigger();
    return path;
}

// Widens the bytes to int, so that tables compare with plain number lists and a failed comparison
// prints numbers, not characters.
QList<int> asList(const Params &p)
{
    return QList<int>(p.begin(), p.end());
}


// The nine values stand in the order of the keys in kSampleText, so an index names a key: 0 is ID,
// 3 is SpeedBright, 5 is MaxBright, 8 is SendCR. None is zero, which lets a test clear the table
// and see every entry come back.
const Params kSample{33, 1, 5, 20, 75, 3, 15, 20, 1};
// Saved files are compared with this text byte for byte, so key order, decimal numbers, plain line
// feeds and the final line end are all part of the expected format.
const QByteArray kSampleText = "[Params]\nID=33\nVersion=1\nRevision=5\nSpeedBright=20\nSpeedScroll=75\n"
                               "MaxBright=3\nDelayTX=15\nTimeOutRX=20\nSendCR=1\n";
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Every run builds its own ControllerFixture, so no table, queued answer or
// recorded error carries over.
class TestParamFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savedFileLoadsBack()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        form.ParamTable = kSample;
        form.setWindowTitle(QStringLiteral("Zudured 1 - image.bin"));
        // Set by hand because a command that wrongly cleared the flag would go unnoticed if it
        // were already false.
        form.BufferChanged = true;
        const QString openFolder = form.LastOpenFolder;
        const QString saveFolder = form.LastSaveFolder;
        // A folder made just for this file, so that a command which remembered the folder of the
        // chosen file would show in the comparisons below.
        QDir(f.home()).mkpath(QStringLiteral("sets"));
        const QString path = f.home() + QStringLiteral("/sets/hall.val");

        f.ui.saveAnswers << path;
        form.MSaveParams->trigger();
        QVERIFY(f.ui.errors.isEmpty());
        QCOMPARE(readAll(path), kSampleText);
        QCOMPARE(f.memoLines().constLast(), QStringLiteral("Save params ") + path);

        // Without clearing the table, a load that did nothing would still match the sample.
        form.ParamTable.fill(0);
        f.ui.openAnswers << path;
        form.MLoadParams->trigger();
        QVERIFY(f.ui.errors.isEmpty());
        QCOMPARE(asList(form.ParamTable), asList(kSample));
        QCOMPARE(f.memoLines().constLast(), QStringLiteral("Load params ") + path);

        // neither command touches the folders, the caption or the image flag
        QCOMPARE(form.LastOpenFolder, openFolder);
        QCOMPARE(form.LastSaveFolder, saveFolder);
        QCOMPARE(form.windowTitle(), QStringLiteral("Zudured 1 - image.bin"));
        QVERIFY(form.BufferChanged);

        QCOMPARE(f.ui.fileRequests.size(), 2);
        // Requests are recorded in the order the dialogs opened: the save came first.
        const FileDialogRequest &save = f.ui.fileRequests.at(0);
        const FileDialogRequest &load = f.ui.fileRequests.at(1);
        QCOMPARE(save.title, QStringLiteral("Save param"));
        QCOMPARE(load.title, QStringLiteral("Load param"));
        // The index counts from zero, so 1 selects the second filter, the one checked by value(1)
        // below.
        QCOMPARE(save.filterIndex, 1);
        QCOMPARE(load.filterIndex, 1);
        QVERIFY(save.filters.value(1).startsWith(QStringLiteral("Val file")));
        QVERIFY(load.filters.value(1).startsWith(QStringLiteral("Val file")));
        // The two dialogs start in different remembered folders: saving in the last save folder,
        // loading in the last open folder.
        QCOMPARE(save.folder, saveFolder);
        QCOMPARE(load.folder, openFolder);
    }

    void loadReadsWhatTheIniFormAllows_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("expected");
        // Both hexadecimal spellings are read: $FF gives 255 and 0x2C gives 2 * 16 + 12 = 44. 0
        // and 255 are the outermost values accepted.
        QTest::newRow("byte limits and hexadecimal")
            << QByteArray("[Params]\nID=255\nVersion=0\nRevision=$FF\nSpeedBright=0x2C\n")
            << QList<int>{255, 0, 255, 44, 0, 0, 0, 0, 0};
        QTest::newRow("lower-case names, any order")
            << QByteArray("[params]\nsendcr=1\nspeedbright=40\nMAXBRIGHT=7\n")
            << QList<int>{0, 0, 0, 40, 0, 7, 0, 0, 1};
        QTest::newRow("missing count as 0")
            << QByteArray("[Params]\nDelayTX=12\n")
            << QList<int>{0, 0, 0, 0, 0, 0, 12, 0, 0};
        // ID=9 stands outside [Params], so entry 0 stays 0. The unknown key Extra is passed over
        // and does not make the file invalid.
        QTest::newRow("other sections ignored")
            << QByteArray("[Other]\nID=9\n[Params]\nTimeOutRX=20\nExtra=5\n")
            << QList<int>{0, 0, 0, 0, 0, 0, 0, 20, 0};
    }
    void loadReadsWhatTheIniFormAllows()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, expected);
        ControllerFixture f;
        QVERIFY(f.start());
        // 99 appears in no expected row, so a key missing from the file must really be set to 0;
        // an entry that merely kept its old value would fail.
        f.form->ParamTable.fill(99);
        loadParams(f, QStringLiteral("in.val"), text);
        QVERIFY(f.ui.errors.isEmpty());
        QCOMPARE(asList(f.form->ParamTable), expected);
    }

    // Any other file would load as zeros and reach the display through the
    // controls: it is refused, and nothing changes or is sent.
    void wrongFileIsRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no Params section") << QByteArray("just text\n");
        QTest::newRow("a BIN image") << QByteArray(1024, char(0xFF));
        // ID=33 does not count here because it is in another section. A single known key inside
        // [Params] would be enough, as the DelayTX row of the previous test shows.
        QTest::newRow("none of the nine keys") << QByteArray("[Params]\nBrightness=3\n[Other]\nID=33\n");
        QTest::newRow("empty section") << QByteArray("[Params]\n");
    }
    void wrongFileIsRefused()
    {
        QFETCH(QByteArray, text);
        // Declared before the fixture, so it is destroyed after it, and the controller never
        // outlives the other end of its port.
        DevicePeer peer;
        QVERIFY(peer.start());
        ControllerFixture f;
        QVERIFY(startOnSerialPort(f, peer.ptyPath()));
        // Taken after the port is set up, so that only changes made by the load can show.
        const QString memo = f.memoText();
        const QList<int> before = asList(f.form->ParamTable);
        const QString path = loadParams(f, QStringLiteral("wrong.val"), text);
        QCOMPARE(f.ui.errors.size(), 1);
        QVERIFY2(f.ui.errors.constFirst().startsWith(path + QStringLiteral(" is no parameter file")),
                 qPrintable(f.ui.errors.constFirst()));
        QCOMPARE(asList(f.form->ParamTable), before);
        QCOMPARE(f.memoText(), memo);
        QVERIFY(peer.requests().isEmpty());
    }

    // A value no byte holds would reach the display cut to its low byte
    // (300 as 44): the file is refused, naming the key and the value, and
    // nothing changes or is sent.
    void valuesNoByteHoldsRefuseTheFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("named");
        QTest::newRow("300") << QByteArray("[Params]\nSpeedBright=300\n") << "SpeedBright=300 is outside 0 to 255";
        // Cut to its low byte, -246 would become 10, a plausible value, so negative numbers need
        // refusing as much as large ones.
        QTest::newRow("-246") << QByteArray("[Params]\nSpeedBright=-246\n") << "SpeedBright=-246 is outside 0 to 255";
        QTest::newRow("read-only 256") << QByteArray("[Params]\nID=256\nMaxBright=3\n") << "ID=256 is outside 0 to 255";
        // Read as a signed 32-bit number this is -1. The message quotes the value as the file
        // spells it, not the converted number.
        QTest::newRow("hexadecimal -1") << QByteArray("[Params]\nMaxBright=$FFFFFFFF\n")
                                        << "MaxBright=$FFFFFFFF is outside 0 to 255";
        // One bad value refuses the whole file, even when a good line comes before it.
        QTest::newRow("word") << QByteArray("[Params]\nSpeedBright=20\nMaxBright=abc\n") << "MaxBright=abc is not a number";
        // A key with nothing after the equals sign is an error, whereas a key that is absent
        // counts as 0.
        QTest::newRow("empty") << QByteArray("[Params]\nVersion=\nSendCR=1\n") << "Version= is not a number";
    }
    void valuesNoByteHoldsRefuseTheFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, named);
        DevicePeer peer;
        QVERIFY(peer.start());
        ControllerFixture f;
        QVERIFY(startOnSerialPort(f, peer.ptyPath()));
        f.form->ParamTable = kSample;
        // Assigning the table does not by itself move the controls, so each entry is shown here.
        // Table and controls then agree before the load, and the slider check below has a known
        // start.
        for (uint8_t index = 0; index < f.form->ParamTable.size(); ++index)
            f.form->ShowParam(index);
        const QString memo = f.memoText();
        const QString path = loadParams(f, QStringLiteral("odd.val"), text);
        QCOMPARE(f.ui.errors.size(), 1);
        QCOMPARE(f.ui.errors.constFirst(), path + QStringLiteral(": ") + named + QStringLiteral("; the file was not loaded."));
        QCOMPARE(asList(f.form->ParamTable), asList(kSample));
        QCOMPARE(f.form->TrackSpeedBright->value(), 20);
        QCOMPARE(f.memoText(), memo);
        QVERIFY(peer.requests().isEmpty());
    }

    void savedNameGetsTheValExtension()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        f.form->ParamTable = kSample;
        // The name is given without an extension; the file is then expected as hall.val.
        f.ui.saveAnswers << f.home() + QStringLiteral("/hall");
        f.form->MSaveParams->trigger();
        QCOMPARE(readAll(f.home() + QStringLiteral("/hall.val")), kSampleText);
    }

    void loadedValuesReachTheControlsWithoutTraffic()
    {
        DevicePeer peer;
        QVERIFY(peer.start());
        ControllerFixture f;
        QVERIFY(startOnSerialPort(f, peer.ptyPath()));
        TFormConfigZudured &form = *f.form;

        // Every value fits its control, so none is corrected and nothing has to be written to the
        // display. The next test covers the opposite case.
        loadParams(f, QStringLiteral("fits.val"),
                   "[Params]\nID=33\nVersion=100\nRevision=5\nSpeedBright=30\nSpeedScroll=40\n"
                   "MaxBright=9\nDelayTX=50\nTimeOutRX=7\nSendCR=1\n");

        QCOMPARE(asList(form.ParamTable), (QList<int>{33, 100, 5, 30, 40, 9, 50, 7, 1}));
        QCOMPARE(form.LabeledVersion->text(), QStringLiteral("1.05"));
        QCOMPARE(form.TrackSpeedBright->value(), 30);
        QCOMPARE(form.LabelValSpeedBright->text(), QStringLiteral("60 ms"));
        QCOMPARE(form.TrackBright->value(), 9);
        QCOMPARE(form.TrackTimeOutRX->value(), 7);
        QVERIFY(form.CheckBoxCR->isChecked());
        QVERIFY(peer.requests().isEmpty());
    }

    // A control that cannot hold a loaded value corrects it, and the correction goes back to the
    // table and out to the display. Here MaxBright 20 becomes 11 and SendCR 2 becomes 1.
    void valuesTheControlsClampAreSent()
    {
        DevicePeer peer;
        QVERIFY(peer.start());
        ControllerFixture f;
        QVERIFY(startOnSerialPort(f, peer.ptyPath()));
        TFormConfigZudured &form = *f.form;
        // the controls' start positions, so that only the two odd values differ
        const QString path = loadParams(f, QStringLiteral("odd.val"),
                                        "[Params]\nSpeedBright=20\nSpeedScroll=75\nMaxBright=20\nDelayTX=15\n"
                                        "TimeOutRX=20\nSendCR=2\n");

        QCOMPARE(form.TrackBright->value(), 11);
        QCOMPARE(form.LabelValBrightness->text(), QStringLiteral("11"));
        QVERIFY(form.CheckBoxCR->isChecked());
        // Only entries 5 and 8 are written, once each and in this order. The keys left out of the
        // file load as 0 and cause no write. The extra parentheses keep the commas in the braces
        // from splitting the macro's arguments.
        QCOMPARE(parameterWrites(peer.requests()), (QList<QPair<int, int>>{{5, 11}, {8, 1}}));
        QCOMPARE(int(peer.device().param(5)), 11);
        QCOMPARE(int(peer.device().param(8)), 1);
        QCOMPARE(form.ParamTable[5], uint8_t(11));
        QCOMPARE(form.ParamTable[8], uint8_t(1));
        // A file with corrected values still counts as loaded, and its memo line comes last.
        QCOMPARE(f.memoLines().constLast(), QStringLiteral("Load params ") + path);
    }

    void cancelledDialogsChangeNothing()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        f.form->ParamTable = kSample;
        const QString memo = f.memoText();
        // No answers are queued, which the fixture's dialogs treat as a cancel.
        f.form->MLoadParams->trigger();
        f.form->MSaveParams->trigger();
        // Shows that both dialogs did open, so the unchanged state comes from the cancel and not
        // from commands that never ran.
        QCOMPARE(f.ui.fileRequests.size(), 2);
        QCOMPARE(asList(f.form->ParamTable), asList(kSample));
        QCOMPARE(f.memoText(), memo);
    }

    // The backup name replaces the extension, so x.bin and x.val both go to x.BAK. The later save
    // overwrites the earlier backup, and the old image is then gone.
    void binAndValShareTheBackup()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        const QString bin = f.home() + QStringLiteral("/x.bin");
        const QString val = f.home() + QStringLiteral("/x.val");
        const QString backup = f.home() + QStringLiteral("/x.BAK");
        writeAll(bin, "old image");
        writeAll(val, "[Params]\nID=1\n");

        f.ui.saveAnswers << bin;
        form.MAsciiSave->trigger();
        QCOMPARE(readAll(backup), QByteArray("old image"));

        form.ParamTable = kSample;
        f.ui.saveAnswers << val;
        form.MSaveParams->trigger();
        QVERIFY(f.ui.errors.isEmpty());
        QCOMPARE(readAll(backup), QByteArray("[Params]\nID=1\n"));
        QCOMPARE(readAll(val), kSampleText);
        // The old content was 9 bytes long, so 512 shows that the image was written and that the
        // parameter save left it alone.
        QCOMPARE(readAll(bin).size(), 512);
    }

    void backupThatCannotBeDeletedEndsTheSave()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        const QString val = f.home() + QStringLiteral("/x.val");
        writeAll(val, "[Params]\nID=1\n");
        // A folder that is not empty takes the backup's name, and neither a file delete nor a
        // plain folder removal gets rid of it. The save must stop there, before it touches x.val.
        QVERIFY(QDir(f.home()).mkpath(QStringLiteral("x.BAK/full")));
        const QString memo = f.memoText();
        f.ui.saveAnswers << val;
        f.form->MSaveParams->trigger();
        QCOMPARE(f.ui.errors, QStringList{QStringLiteral("Unable to delete backup file.")});
        QCOMPARE(readAll(val), QByteArray("[Params]\nID=1\n"));
        QCOMPARE(f.memoText(), memo);
    }

    void failedWriteKeepsTheOldFileAsBackup()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        const QString val = f.home() + QStringLiteral("/x.val");
        writeAll(val, "[Params]\nID=1\n");
        f.form->ParamTable = kSample;
        const QString memo = f.memoText();
        f.ui.saveAnswers << val;
        {
            // The sample text takes 111 bytes and cannot be written under this limit, while the
            // old file's 14 bytes fit. The block ends the limit right after the save, so the
            // checks run without it.
            FileSizeLimit limit(20);
            f.form->MSaveParams->trigger();
        }
        QCOMPARE(f.ui.errors.size(), 1);
        QVERIFY2(f.ui.errors.constFirst().startsWith(QStringLiteral("Unable to write to ") + val),
                 qPrintable(f.ui.errors.constFirst()));
        QCOMPARE(readAll(f.home() + QStringLiteral("/x.BAK")), QByteArray("[Params]\nID=1\n"));
        // No partly written file stays under the chosen name; the old content is found only in the
        // backup.
        QVERIFY(!QFile::exists(val));
        QCOMPARE(f.memoText(), memo);
    }
};

// Creates the application object that the form's widgets need before any test runs. The moc file
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestParamFiles)
#include "tst_paramfiles.moc"
