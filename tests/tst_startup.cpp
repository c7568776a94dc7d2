/*
 * Checks what starting and ending the tool does to its settings file, memo lines, window, messages
 * and mapped libraries. Most tests build a ControllerFixture, with settings text where needed,
 * call start(), inspect the form or the file, and call close() first when the shutdown's writing
 * matters. Table-driven tests take their rows from the slot of the same name ending in _data.
 * configFileArguments builds the form itself under a temporary HOME, and
 * startMapsNoLibraryOfLaterUse runs the real program as a child process, since the libraries of
 * the test process would say nothing about it.
 */
#include "ControllerFixture.h"
#include "FileAccessAsNobody.h"
#include "SpecialFiles.h"
#include "TestFiles.h"

#include "common/FontStyle.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// The whole settings file of a first run. It is compared as one string, so the order of sections
// and keys and the blank line between sections count as much as the values. arg() replaces both
// %1, so the open and save folders start out as the same working folder.
QString defaultSettings(const QString &workingDir)
{
    return QStringLiteral(
               "[Comm]\nType=0\nCOMPort=\nTCPHost=localhost\nTCPPort=9099\nBaud=57600\nCustomBaud=57600\n"
               "Address=1\nTimeOut=100\nRetrying=1\nMaskZuduredAddress=224\nComParam=0\nComMeasure=48\n"
               "ComTimePC=80\nComGetFlash=241\nComPutFlash=242\nLenByteGet=522\nLenBytePut=14\n"
               "\n[Block]\nStart=28\nCount=2\nAsciiTab=28\nProgram=29\nEnableBlock=0\n"
               "\n[Config]\nCaption=Zudured\nLeftPos=190\nTopPos=100\nHeight=454\nWidth=520\n"
               "LastOpenFolder=%1\nLastSaveFolder=%1\nLogFile=RurarAde.log\nEnableLog=0\nPeriodLog=10\n"
               "Connected=0\n"
               "\n[OSD]\nFontName=DejaVu Sans\nSize=20\nStyle=Bold\nColor=65280\nPosition=1\nTop=100\nLeft=100\n"
               "Outline=1\n"
               "\n[Content]\nTime=1\nDate=1\nTemp=1\nRH=1\nEMC=1\n")
        .arg(workingDir);
}

// The libraries the program maps from its start until its window is shown
// and idle (the start-up probe then ends it), as the loader names them.
QStringList librariesMappedAtStart(const QString &home, QString &error)
{
    QProcess process;
    // The child inherits the full environment, then gets the caller's folder as HOME. Runs given
    // the same folder therefore share a settings file, which is how the caller tells a first start
    // from a later one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("ZUDURED_STARTUP_PROBE"), QStringLiteral("1"));
    // With this variable the glibc loader reports on standard error each file it handles,
    // including libraries loaded later by dlopen.
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ZUDURED_PATH), {QStringLiteral("-c") + home + QStringLiteral("/zudured.cli")});
    // waitForFinished() also returns false when the program could not be started, so this one test
    // covers a missing binary, a run of over 30 seconds and a non-zero exit.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        error = QStringLiteral("the program did not start and end: ") + process.errorString();
        return {};
    }
    QStringList found;
    for (const QByteArray &line : process.readAllStandardError().split('\n')) {
        // The name runs from behind "file=" to the next space. In "file=libm.so.6 [0]" with at = 0
        // the space is at 14, so 14 - 0 - 5 = 9 characters are taken: "libm.so.6".
        const int at = line.indexOf("file=");
        if (at >= 0)
            found << QString::fromLocal8Bit(line.mid(at + 5, line.indexOf(' ', at) - at - 5));
    }
    // The caller mostly checks that names are absent, which an empty list would satisfy, so
    // finding nothing counts as an error.
    if (found.isEmpty())
        error = QStringLiteral("the loader named no library");
    return found;
}

// Spelled out here instead of being asked of the form, so that a changed folder name makes the
// tests fail.
QString workingDirOf(const ControllerFixture &f)
{
    return f.home() + QStringLiteral("/Documents/VARTO Vazidariva/Zudured");
}
} // namespace

// Qt Test runs the private slots in the order they are declared. The class has no fields, and each
// test makes its own home or fixture, so no test relies on an earlier one.
class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The file is read without a close() before it, so start-up itself must have written every
    // key. The window position checked at the end is LeftPos and TopPos of those defaults.
    void firstRunCreatesEverySetting()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        QCOMPARE(f.readSettings(), defaultSettings(workingDirOf(f)));
        QVERIFY(QDir(workingDirOf(f)).exists());

        const QStringList lines = f.memoLines();
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).startsWith(QLatin1String("Start session: ")));
        QCOMPARE(lines.at(1), QStringLiteral("WorkingDir : ") + workingDirOf(f));
        QCOMPARE(lines.at(2), QStringLiteral("ConfigFile : ") + f.settingsPath());
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Zudured 1"));
        QCOMPARE(f.form->pos(), QPoint(190, 100));
    }

    void readingRules_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("expected");
        // Both hexadecimal spellings give 6 * 16 + 4 = 100. A decimal reading of the digits would
        // give 64.
        QTest::newRow("hex time-out") << "[Comm]\nTimeOut=0x64\n" << "TimeOut" << 100;
        QTest::newRow("dollar time-out") << "[Comm]\nTimeOut=$64\n" << "TimeOut" << 100;
        QTest::newRow("unreadable attempts") << "[Comm]\nRetrying=abc\n" << "Retrying" << 1;
        // 257 is 0x101; its low eight bits are 1.
        QTest::newRow("address keeps low bits") << "[Comm]\nAddress=257\n" << "Address" << 1;
        QTest::newRow("keys without case") << "[comm]\naddress=7\n" << "Address" << 7;
        QTest::newRow("type 2 is kept") << "[Comm]\nType=2\n" << "Type" << 2;
        // Pages 30 to 34 would pass the last page, 31. Start and count are then replaced together
        // by the whole image, 0 and 32, and not trimmed to 30 and 2. The row with 3 and 4 ends at
        // page 6 and stays.
        QTest::newRow("block range beyond image: start") << "[Block]\nStart=30\nCount=5\n" << "BlockStart" << 0;
        QTest::newRow("block range beyond image: count") << "[Block]\nStart=30\nCount=5\n" << "BlockCount" << 32;
        QTest::newRow("block range inside image") << "[Block]\nStart=3\nCount=4\n" << "BlockCount" << 4;
        QTest::newRow("ascii tab page beyond image") << "[Block]\nAsciiTab=40\n" << "AsciiTabPage" << 28;
        // 32 is the first page number past the end, so this row pins the exact limit.
        QTest::newRow("program page beyond image") << "[Block]\nProgram=32\n" << "ProgramPage" << 29;
        QTest::newRow("log period 0 as stored") << "[Config]\nPeriodLog=0\n" << "PeriodLog" << 0;
        QTest::newRow("log period 500 as stored") << "[Config]\nPeriodLog=500\n" << "PeriodLog" << 500;
        QTest::newRow("server wait") << "[Comm]\nServerWait=300\n" << "ServerWait" << 300;
        // The wait is held between 1 and 3600: 0 is raised to 1 and 70000 lowered to 3600, while
        // the log periods above are taken over unchanged.
        QTest::newRow("server wait 0") << "[Comm]\nServerWait=0\n" << "ServerWait" << 1;
        QTest::newRow("server wait beyond an hour") << "[Comm]\nServerWait=70000\n" << "ServerWait" << 3600;
    }
    void readingRules()
    {
        QFETCH(QString, settings);
        QFETCH(QString, field);
        QFETCH(int, expected);
        ControllerFixture f(settings);
        QVERIFY(f.start());
        const TFormConfigZudured &form = *f.form;
        const QMap<QString, int> fields = {
            {QStringLiteral("TimeOut"), form.CommSetup.TimeOut},
            {QStringLiteral("Retrying"), form.CommSetup.Retrying},
            {QStringLiteral("Address"), form.CommSetup.Address},
            {QStringLiteral("Type"), form.CommSetup.Type},
            {QStringLiteral("ServerWait"), form.CommSetup.ServerWait},
            {QStringLiteral("BlockStart"), form.BlockStart},
            {QStringLiteral("BlockCount"), form.BlockCount},
            {QStringLiteral("AsciiTabPage"), form.AsciiTabPage},
            {QStringLiteral("ProgramPage"), form.ProgramPage},
            {QStringLiteral("PeriodLog"), form.Config.PeriodLog},
        };
        // A field name missing from the map gives -1, which no row expects. The map's usual
        // default of 0 would let a misspelt name pass in the rows that expect 0.
        QCOMPARE(fields.value(field, -1), expected);
    }

    // The replacement page is used in memory and reported in the memo, while the file still says
    // 40 after the start.
    void outOfRangePagesAreReportedAndFileKept()
    {
        ControllerFixture f(QStringLiteral("[Block]\nAsciiTab=40\n"));
        QVERIFY(f.start());
        QVERIFY(f.memoText().contains(QLatin1String("AsciiTab page 40 is outside 0 to 31, page 28 is used")));
        QVERIFY(f.readSettings().contains(QLatin1String("AsciiTab=40\n")));
    }

    void blockRangeLeavesFileUnchanged()
    {
        ControllerFixture f(QStringLiteral("[Block]\nStart=30\nCount=5\n"));
        QVERIFY(f.start());
        // Closing first makes this cover the shutdown as well: the 0 and 32 used in memory must
        // not be written over the user's 30 and 5.
        f.close();
        QVERIFY(f.readSettings().contains(QLatin1String("[Block]\nStart=30\nCount=5\n")));
    }

    void missingKeysGetTheirOwnDefaults()
    {
        // A section that exists gets missing keys with the missing-key
        // defaults, which differ from a new section's for these keys.
        ControllerFixture f(QStringLiteral("[Config]\nCaption=Kiln\n[Block]\nAsciiTab=28\n"));
        QVERIFY(f.start());
        const QString text = f.readSettings();
        // A new section would get Width=520, Height=454, LeftPos=190, Start=28 and Count=2, as in
        // defaultSettings(). Here both sections already exist with one key each, so the other set
        // of defaults applies.
        QVERIFY(text.contains(QLatin1String("Width=280\n")));
        QVERIFY(text.contains(QLatin1String("Height=280\n")));
        QVERIFY(text.contains(QLatin1String("LeftPos=100\n")));
        QVERIFY(text.contains(QLatin1String("Start=0\n")));
        QVERIFY(text.contains(QLatin1String("Count=28\n")));
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Kiln 1"));
        // Pages 0 to 27 lie inside the image, so the range check leaves these defaults alone.
        QCOMPARE(f.form->BlockStart, uint16_t(0));
        QCOMPARE(f.form->BlockCount, uint16_t(28));
    }

    void fontStyleText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("none") << "" << "";
        QTest::newRow("italic before bold") << "Italic|Bold" << "Bold|Italic";
        // The input mixes comma, space and reversed order; the output has one separator and one
        // fixed order. A word whose case differs, as in the next row, yields no style at all.
        QTest::newRow("all four") << "StrikeOut,Underline Italic Bold" << "Bold|Italic|Underline|StrikeOut";
        QTest::newRow("case matters") << "bold|ITALIC" << "";
    }
    void fontStyleText()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(FontStyleToText(TextToFontStyle(text)), written);
    }

    void styleWrittenBackInOrder()
    {
        ControllerFixture f(QStringLiteral("[OSD]\nStyle=Italic|Bold\n"));
        QVERIFY(f.start());
        f.close();
        // The order shown by fontStyleText must also reach the file, which is why it is read after
        // close().
        QVERIFY(f.readSettings().contains(QLatin1String("Style=Bold|Italic\n")));
    }

    void configFileArguments_data()
    {
        // %HOME% stands for the temporary home, whose path is known only when the test runs. The
        // expected path is always relative to that home.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("relativeToHome"); // expected settings file
        QTest::newRow("full path") << QStringList{"-c%HOME%/elsewhere.cli"} << "elsewhere.cli";
        QTest::newRow("path as next argument") << QStringList{"-c", "%HOME%/next.cli"} << "next.cli";
        QTest::newRow("bare name goes to working dir")
            << QStringList{"-cbare.cli"} << "Documents/VARTO Vazidariva/Zudured/bare.cli";
        QTest::newRow("capital C names nothing")
            << QStringList{"-C%HOME%/x.cli"} << "Documents/VARTO Vazidariva/Zudured/zudured.cli";
        QTest::newRow("no -c form uses the default")
            << QStringList{"--verbose"} << "Documents/VARTO Vazidariva/Zudured/zudured.cli";
        // Both names are bare, so the row also shows that the winning one is still placed in the
        // working folder.
        QTest::newRow("last one wins")
            << QStringList{"-cfirst.cli", "-csecond.cli"} << "Documents/VARTO Vazidariva/Zudured/second.cli";
    }
    void configFileArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, relativeToHome);
        QTemporaryDir home;
        QStringList resolved;
        for (QString a : arguments)
            resolved << a.replace(QLatin1String("%HOME%"), home.path());
        const QByteArray oldHome = qgetenv("HOME");
        // HOME has to change before the form exists, because the expected paths lie below it. The
        // inner block ends the form's life before the old value returns.
        qputenv("HOME", home.path().toUtf8());
        {
            // Declared before the form that is given it, and so destroyed after it.
            TestUi ui;
            TFormConfigZudured form(ui, QStringList{QStringLiteral("/usr/bin/zudured")} + resolved);
            form.FormCreate();
            QCOMPARE(form.ConfigFile, home.path() + QLatin1Char('/') + relativeToHome);
            QVERIFY(QFile::exists(form.ConfigFile));
        }
        qputenv("HOME", oldHome);
    }

    // Walks through the four combinations of settings box and memo, noting the window height in
    // each: neither, box, both, memo alone. The order of the trigger() calls matters, as each one
    // toggles the state the previous one left.
    void viewsPlaceTheMemo()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        TFormConfigZudured &form = *f.form;
        const int bare = form.height();
        form.AddStatusLine(QStringLiteral("written while hidden"));

        form.MSetting->trigger();
        QVERIFY(form.GroupBoxSetting->isVisible());
        QVERIFY(form.MSetting->isChecked());
        const int withBox = form.height();
        form.MStatus->trigger();
        // The memo sits below the box, or just below the clock without it.
        QVERIFY(form.SMemo->y() > form.GroupBoxSetting->geometry().bottom());
        const int withBoth = form.height();
        form.MSetting->trigger();
        QVERIFY(!form.MSetting->isChecked());
        // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first row below
        // the clock. The memo may start up to 9 pixels further down.
        const int belowClock = form.EditTime->geometry().bottom() + 1;
        QVERIFY(form.SMemo->y() >= belowClock && form.SMemo->y() < belowClock + 10);
        const int withMemo = form.height();
        // Hides the memo and shows it again with the box still hidden; it must return to the same
        // place.
        form.MStatus->trigger();
        form.MStatus->trigger();
        QVERIFY(form.SMemo->y() >= belowClock && form.SMemo->y() < belowClock + 10);
        QVERIFY(f.memoText().contains(QLatin1String("written while hidden")));

        // The box needs more height than the memo, so the order is neither, memo, box, both.
        QVERIFY(bare < withMemo && withMemo < withBox && withBox < withBoth);
    }

    void mouseDownHidesPeriodBox()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        f.form->GroupBoxPeriod->show();
        // The click goes to the clock field and not to the box, so a press elsewhere in the window
        // must be enough to hide it.
        QTest::mouseClick(f.form->EditTime, Qt::LeftButton);
        QVERIFY(!f.form->GroupBoxPeriod->isVisible());
    }

    void shutdownAsksAboutUnsavedImage()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        f.form->move(300, 200);
        f.form->BufferChanged = true;
        // The answer has to be queued before close(), which is when the question is asked.
        f.ui.answers << false;
        f.close();
        QCOMPARE(f.ui.questions.size(), 1);
        QCOMPARE(f.ui.questions.at(0).text, QStringLiteral("Buffer changed. Save file ?"));
        // The question appears 20 pixels right of and below the window's position: 300 + 20 and
        // 200 + 20.
        QCOMPARE(f.ui.questions.at(0).at, QPoint(320, 220));
        QVERIFY(f.readSettings().contains(QLatin1String("LeftPos=300\n")));
        QVERIFY(f.memoLines().last().startsWith(QLatin1String("End session: ")));
    }

    void shutdownWithoutChangesAsksNothing()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        f.close();
        QVERIFY(f.ui.questions.isEmpty());
    }

    // A writable settings file in a folder that refuses new files: the keys
    // start-up adds go into the file itself, and the tool starts.
    void settingsInAReadOnlyFolder()
    {
        QTemporaryDir outside;
        const QString folder = outside.filePath(QStringLiteral("settings"));
        QVERIFY(QDir().mkdir(folder));
        const QString path = folder + QStringLiteral("/zudured.cli");
        writeAll(path, "[Config]\nCaption=Kiln\n");
        ControllerFixture f(QString(), {QStringLiteral("-c") + path});
        // Made in advance, because the home folder is about to lose its write permission and
        // start-up could not create it then.
        QVERIFY(QDir().mkpath(f.home() + QStringLiteral("/Documents/VARTO Vazidariva/Zudured")));
        const auto everyone = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther
                              | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        // Temporary folders are open to their owner alone. Another user needs the execute bit on
        // each folder along the path to reach the file, and no write bit is given, so new files
        // are refused.
        for (const QString &reached : {outside.path(), f.home(), folder})
            QVERIFY(QFile::setPermissions(reached, everyone));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));

        bool started = false;
        {
            // Limited to this block, so that the permissions below are changed after it has ended.
            const FileAccessAsNobody nobody;
            started = f.start();
        }
        // Comes before the checks, since a failing QVERIFY2 returns at once and would leave the
        // folder without the write permission that deleting its file requires.
        QFile::setPermissions(folder, everyone | QFileDevice::WriteOwner);

        QVERIFY2(started, qPrintable(f.startError));
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Kiln 1"));
        const QByteArray written = readAll(path);
        // The old lines must still come first, with the added key after them. LeftPos is 100 and
        // not 190 because the section already existed.
        QVERIFY2(written.startsWith("[Config]\nCaption=Kiln\nLeftPos=100\n"), written.constData());
        QVERIFY(written.contains("[Comm]\n"));
        // Hidden files are listed too, so a temporary file left beside the settings would show up.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("zudured.cli")});
    }

    void unwritableSettingsAtShutdownStillEnds()
    {
        ControllerFixture f;
        QVERIFY(f.start());
        // A non-empty folder in place of the file: no rename can replace it.
        QFile::remove(f.settingsPath());
        // mkpath() creates the folder under the settings file's own name and the one inside it.
        // The file had to go first, or its name would be taken.
        QDir().mkpath(f.settingsPath() + QStringLiteral("/blocker"));
        f.close();
        // The failed write gives exactly one message, naming the file, and the shutdown still goes
        // on to its last memo line.
        QCOMPARE(f.ui.errors.size(), 1);
        QVERIFY(f.ui.errors.at(0).contains(f.settingsPath()));
        QVERIFY(f.memoLines().last().startsWith(QLatin1String("End session: ")));
    }

    // A settings file written elsewhere: CR line ends and Latin-1 text are
    // read as they are meant and written back the same way, with the
    // comment and the foreign key where they stood.
    void settingsFromOtherSystems_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("eol");
        QTest::addColumn<QString>("caption");
        QTest::newRow("CR only") << QByteArray("; hall 3\r[Comm]\rCOMPort=/dev/ttyUSB7\rMine=1\r[Config]\rCaption=Kiln\r")
                                 << QByteArray("\r") << QStringLiteral("Kiln");
        // In UTF-8 the byte E9 would have to be followed by two continuation bytes. Here a CR
        // follows, so the text cannot be read as UTF-8.
        QTest::newRow("Latin-1") << QByteArray("; hall 3\r\n[Comm]\r\nCOMPort=/dev/ttyUSB7\r\nMine=1\r\n[Config]\r\nCaption=Sal\xE9\r\n")
                                 << QByteArray("\r\n") << QStringLiteral("Sal\u00E9");
    }
    void settingsFromOtherSystems()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, eol);
        QFETCH(QString, caption);
        ControllerFixture f;
        // Written as raw bytes after the fixture exists and before start(), so that neither the
        // encoding nor the line ends pass through a QString.
        writeAll(f.settingsPath(), text);
        QVERIFY(f.start());
        QCOMPARE(f.form->CommSetup.COMPort, QStringLiteral("/dev/ttyUSB7"));
        QCOMPARE(f.form->windowTitle(), caption + QStringLiteral(" 1"));
        f.close();
        const QByteArray written = readAll(f.settingsPath());
        // Type=0 directly behind Mine=1 shows that missing keys are added at the end of their
        // section, after a key the tool does not know.
        QVERIFY2(written.startsWith("; hall 3" + eol + "[Comm]" + eol + "COMPort=/dev/ttyUSB7" + eol + "Mine=1" + eol + "Type=0" + eol),
                 written.constData());
        QVERIFY(written.contains(eol + "Caption=" + caption.toLatin1() + eol));
        // A CR file must hold no LF at all. In a CR LF file each LF has a CR before it, so two LFs
        // in a row would mean one was written without.
        QVERIFY(!written.contains(eol == "\r" ? "\n" : "\n\n"));
    }

    // A settings file that is no regular file ends the start with a message
    // naming it; a FIFO does not block, a device node stays as it is.
    void settingsFileNotRegular_data()
    {
        // The text has two uses: it selects which node is made, and it is the wording expected in
        // the error message.
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "a FIFO (named pipe)";
        QTest::newRow("device node") << "a character device node";
    }
    void settingsFileNotRegular()
    {
        QFETCH(QString, kind);
        ControllerFixture f;
        QString why;
        const bool made = kind.contains(QLatin1String("FIFO")) ? makeFifo(f.settingsPath(), why)
                                                               : makeNullDevice(f.settingsPath(), why);
        // Creating a device node takes privileges that an ordinary user lacks, so the row is
        // skipped with the reason.
        if (!made)
            QSKIP(qPrintable(why));
        QVERIFY(!f.start());
        QCOMPARE(f.startError, f.settingsPath() + QStringLiteral(" is ") + kind + QStringLiteral(", not a regular file."));
        QVERIFY(!f.form->isVisible());
        // Start-up must not have put a regular file in the node's place.
        QVERIFY(!QFileInfo(f.settingsPath()).isFile());
    }

    // What needs large libraries is loaded when first used: the comm server
    // link (Qt Network), the Trends window (Qt Charts), and the system's
    // port list (Qt Serial Port, libudev), which only a first start asks for
    // the port it offers.
    void startMapsNoLibraryOfLaterUse_data()
    {
        // The number of runs in the same home; only the last one is judged. With 2, the first run
        // creates the settings and the second finds them.
        QTest::addColumn<int>("start");
        QTest::addColumn<QStringList>("absent");
        const QStringList always{QStringLiteral("libQt6Network"), QStringLiteral("libzudured_commlink"),
                                 QStringLiteral("libQt6Charts"), QStringLiteral("libzudured_trends")};
        QTest::newRow("first start") << 1 << always;
        QTest::newRow("later start") << 2
                                     << always + QStringList{QStringLiteral("libQt6SerialPort"), QStringLiteral("libudev"),
                                                             QStringLiteral("libzudured_portlist")};
    }
    void startMapsNoLibraryOfLaterUse()
    {
        QFETCH(int, start);
        QFETCH(QStringList, absent);
        QTemporaryDir home;
        QStringList mapped;
        for (int i = 0; i < start; ++i) {
            QString error;
            mapped = librariesMappedAtStart(home.path(), error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        // Proves that the list holds the program's own libraries under the expected kind of name.
        // Without it, the absence checks below could pass on a list that is merely wrong.
        QVERIFY2(mapped.join(QLatin1Char(' ')).contains(QStringLiteral("libzudured_core")),
                 qPrintable(mapped.join(QLatin1Char(' '))));
        // Matches part of the name, so a folder in front or a version suffix behind makes no
        // difference.
        for (const QString &library : absent)
            for (const QString &file : mapped)
                QVERIFY2(!file.contains(library), qPrintable(file));
    }

    void startupErrors()
    {
        // Documents is a file: the working folder cannot be created.
        ControllerFixture f;
        QFile documents(f.home() + QStringLiteral("/Documents"));
        // Opening for writing creates the empty file. It fails if a folder of that name already
        // exists, so the test cannot go on without its obstacle.
        QVERIFY(documents.open(QIODevice::WriteOnly));
        documents.close();
        QVERIFY(!f.start());
        QVERIFY(f.startError.startsWith(QLatin1String("Cannot create ")));
        QVERIFY(!f.form->isVisible());
    }
};

// Supplies main() with the application object that widgets need. The .moc file has to be included
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
