/*
 * Carries the window from program start to its end around one settings file. FormCreate finds the
 * working folder and the settings file, reports kept recovery files, reads the sections in turn
 * and then shows the window or enters tray mode. FormClose writes the settings back and, in a
 * quiet shutdown with BufferChanged set, leaves a recovery file for the next start to report.
 * ShutdownOnSignal chooses that quiet path through m_quietShutdown. Between sessions, the
 * modification times of the settings file and the recovery files tell what is still unreported, so
 * the order of these writes matters.
 */
#include "window/FormConfigZudured.h"

#include "common/AppInfo.h"
#include "settings/DisplayFormats.h"
#include "common/FontStyle.h"
#include "settings/IniFile.h"
#include "window/RecoveryFile.h"
#include "settings/ZavError.h"
#include "common/UiServices.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {
const QString kComm = QStringLiteral("Comm");
const QString kBlock = QStringLiteral("Block");
const QString kConfig = QStringLiteral("Config");
const QString kOsd = QStringLiteral("OSD");
const QString kContent = QStringLiteral("Content");

// These two serve twice: as the default written for a missing key, and as the replacement when a
// stored page lies outside the image.
constexpr int kDefaultAsciiTabPage = 28;
constexpr int kDefaultProgramPage = 29;

// Reads one key of a section, first writing it with its default when the
// key is missing. sectionDefault is what a missing section is filled with.
class SectionReader {
public:
    // Whether the section exists is asked once, here: the first default written creates it, and a
    // later test would take a new section for an old one with keys missing.
    SectionReader(TIniFile &ini, const QString &section)
        : m_ini(ini), m_section(section), m_sectionWasMissing(!ini.SectionExists(section)) {}

    // Three defaults for three cases: for a missing key, sectionDefault is written if the section
    // was missing too, otherwise keyDefault; readDefault is only handed on to ReadInteger. The
    // block's Start, called with 28, 0, 28, becomes 28 in a new file but 0 in a section that
    // merely lacks the key.
    int integer(const QString &key, int sectionDefault, int keyDefault, int readDefault)
    {
        if (!m_ini.ValueExists(m_section, key))
            m_ini.WriteInteger(m_section, key, m_sectionWasMissing ? sectionDefault : keyDefault);
        return m_ini.ReadInteger(m_section, key, readDefault);
    }
    int integer(const QString &key, int defaultValue) { return integer(key, defaultValue, defaultValue, defaultValue); }

    // Unlike integer(), a missing key gets the same default whether or not the section was there.
    bool boolean(const QString &key, bool defaultValue)
    {
        if (!m_ini.ValueExists(m_section, key))
            m_ini.WriteBool(m_section, key, defaultValue);
        return m_ini.ReadBool(m_section, key, defaultValue);
    }

    QString string(const QString &key, const QString &defaultValue)
    {
        if (!m_ini.ValueExists(m_section, key))
            m_ini.WriteString(m_section, key, defaultValue);
        return m_ini.ReadString(m_section, key, defaultValue);
    }

private:
    // Held by reference, so a reader must not outlive the TIniFile it was made with.
    TIniFile &m_ini;
    QString m_section;
    bool m_sectionWasMissing;
};

QString sessionStamp()
{
    // The clock is read once, so that date and time belong to the same moment even around
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    return formatShortDate(now.date()) + QLatin1Char(' ') + formatLongTime(now.time());
}

QString GetMyDocumentsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        throw ZavError(QStringLiteral("Could not find MyDocuments folder location."));
    return folder;
}

void ensureFolder(const QString &folder)
{
    // mkpath creates missing parents as well. A plain file of that name does not count as a
    // folder: mkpath is then tried and fails, and the error names the path.
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        throw ZavError(QStringLiteral("Cannot create ") + folder);
}
} // namespace

// Creates the folder level by level, so that an error names the level that could not be made.
// Throws ZavError when there is no documents folder or a level cannot be created.
QString TFormConfigZudured::findWorkingDir() const
{
    const QString documents = GetMyDocumentsFolder();
    const QString vendorFolder = documents + QStringLiteral("/VARTO Vazidariva");
    ensureFolder(vendorFolder);
    const QString workingDir = vendorFolder + QStringLiteral("/Zudured");
    ensureFolder(workingDir);
    return workingDir;
}

// Looks through the arguments for a "-c" form, the last one winning, and falls back to the
// program's base name: started as "/usr/bin/zudured" without arguments, it gives "zudured.cli".
// WorkingDir must be set before the call, as bare names are placed in it.
QString TFormConfigZudured::findConfigFile() const
{
    const QString defaultName = QFileInfo(m_arguments.value(0)).completeBaseName() + QStringLiteral(".cli");
    QString name;
    for (int i = 1; i < m_arguments.size(); ++i) {
        const QString &argument = m_arguments.at(i);
        if (!argument.startsWith(QLatin1String("-c")))
            continue;
        // Drops the "-c" itself: "-cwork.ini" leaves "work.ini", while "-c" alone leaves nothing
        // and lets the next argument serve.
        name = argument.mid(2);
        // "-c name" as two arguments names the file as well as "-cname"
        if (name.isEmpty() && i + 1 < m_arguments.size())
            name = m_arguments.at(++i);
    }
    // Arguments without a "-c" form leave no name: the default name serves.
    if (name.isEmpty())
        name = defaultName;
    // A name without a folder part goes to the working folder; "./work.ini" differs from its file
    // name "work.ini" and is therefore returned as given, relative to the current folder.
    if (QFileInfo(name).fileName() == name)
        return WorkingDir + QLatin1Char('/') + name;
    return name;
}

void TFormConfigZudured::FormCreate()
{
    BufferChanged = false;
    SMemo->clear();
    {
        // The memo lays out the lines of the start once, together, as the
        // block ends: added one by one, each would lay out the line before
        // it again.
        QTextCursor memoLines(SMemo->document());
        memoLines.beginEditBlock();
        // A guard and not a plain call at the end, because findWorkingDir can throw; declared
        // after the cursor, it runs while the cursor still exists.
        const auto layOutTogether = qScopeGuard([&memoLines] { memoLines.endEditBlock(); });
        AddStatusLine(QStringLiteral("Start session: ") + sessionStamp());

        // The order is fixed: findConfigFile places bare names in WorkingDir, and
        // reportRecoveryFiles needs both paths.
        WorkingDir = findWorkingDir();
        ConfigFile = findConfigFile();
        AddStatusLine(QStringLiteral("WorkingDir : ") + WorkingDir);
        AddStatusLine(QStringLiteral("ConfigFile : ") + ConfigFile);
        // Has to come before the sections are read: writing their missing defaults would renew the
        // settings file's time, and a recovery file older than that is no longer reported.
        reportRecoveryFiles();

        TIniFile ini(ConfigFile);
        readCommSection(ini);
        readBlockSection(ini);
        readConfigSection(ini);
        readOsdSection(ini);
        readContentSection(ini);
        ini.UpdateFile();
    }
    refreshLinkStatus();

    // Only now is the window shown, after readConfigSection has restored its place and size and
    // the tray choice.
    if (Config.HiddenToTray)
        EnterTrayMode();
    else
        show();
}

void TFormConfigZudured::readCommSection(TIniFile &ini)
{
    SectionReader comm(ini, kComm);
    TCommSetup &c = CommSetup;
    c.Type = uint8_t(comm.integer(QStringLiteral("Type"), 0));
    // A first start offers the adapter plugged in (asking the system for its
    // ports takes a while: only then).
    const QString portKey = QStringLiteral("COMPort");
    const QString firstPort = ini.ValueExists(kComm, portKey) ? QString() : ports::defaultPortName(SystemPorts());
    // Stores the port found on a first start, so that later starts find the key and skip the
    // query.
    c.COMPort = comm.string(portKey, firstPort);
    c.TCPHost = comm.string(QStringLiteral("TCPHost"), QStringLiteral("localhost"));
    c.TCPPort = comm.string(QStringLiteral("TCPPort"), QStringLiteral("9099"));
    c.Baud = comm.string(QStringLiteral("Baud"), QStringLiteral("57600"));
    c.CustomBaud = comm.integer(QStringLiteral("CustomBaud"), 57600);
    c.Address = uint8_t(comm.integer(QStringLiteral("Address"), 1));
    c.TimeOut = uint16_t(comm.integer(QStringLiteral("TimeOut"), 100));
    c.Retrying = uint8_t(comm.integer(QStringLiteral("Retrying"), 1));
    // This and ServerWait are read straight from the file and not through the reader, so a missing
    // key is not written into it; the value passes through its own setting function before use.
    c.SettleTime = SettleTimeSetting(ini.ReadInteger(kComm, QStringLiteral("SettleTime"), kDefaultSettleTime));
    c.ServerWait = ServerWaitSetting(ini.ReadInteger(kComm, QStringLiteral("ServerWait"), kDefaultServerWait));
    c.MaskZuduredAddress = uint8_t(comm.integer(QStringLiteral("MaskZuduredAddress"), 224));
    c.ComParam = uint8_t(comm.integer(QStringLiteral("ComParam"), 0));
    c.ComMeasure = uint8_t(comm.integer(QStringLiteral("ComMeasure"), 48));
    c.ComTimePC = uint8_t(comm.integer(QStringLiteral("ComTimePC"), 80));
    c.ComGetFlash = uint8_t(comm.integer(QStringLiteral("ComGetFlash"), 241));
    c.ComPutFlash = uint8_t(comm.integer(QStringLiteral("ComPutFlash"), 242));
    c.LenByteGet = comm.integer(QStringLiteral("LenByteGet"), 522);
    c.LenBytePut = comm.integer(QStringLiteral("LenBytePut"), 14);
    ini.UpdateFile();
}

void TFormConfigZudured::readBlockSection(TIniFile &ini)
{
    SectionReader block(ini, kBlock);
    // A new file gets Start 28 and Count 2, that is pages 28 and 29; a section that lacks both
    // keys gets 0 and 28, that is pages 0 to 27.
    BlockStart = uint16_t(block.integer(QStringLiteral("Start"), 28, 0, 28));
    BlockCount = uint16_t(block.integer(QStringLiteral("Count"), 2, 28, 2));
    AsciiTabPage = uint8_t(block.integer(QStringLiteral("AsciiTab"), kDefaultAsciiTabPage));
    ProgramPage = uint8_t(block.integer(QStringLiteral("Program"), kDefaultProgramPage));
    EnableBlock = block.boolean(QStringLiteral("EnableBlock"), false);
    ini.UpdateFile();

    // The sum is an int, so two 16-bit values cannot wrap past the test. Start 30 with Count 5
    // would end at 35, beyond the 32 pages, and the whole image is taken instead. The file has
    // been updated before this, so its stored numbers stay as they were.
    if (BlockStart + BlockCount > kPageCount) {
        BlockStart = 0;
        BlockCount = kPageCount;
    }
    // A page number beyond the image would let a page command reach past it.
    if (AsciiTabPage >= kPageCount) {
        AddStatusLine(QStringLiteral("AsciiTab page %1 is outside 0 to 31, page %2 is used")
                          .arg(AsciiTabPage).arg(kDefaultAsciiTabPage));
        AsciiTabPage = kDefaultAsciiTabPage;
    }
    if (ProgramPage >= kPageCount) {
        AddStatusLine(QStringLiteral("Program page %1 is outside 0 to 31, page %2 is used")
                          .arg(ProgramPage).arg(kDefaultProgramPage));
        ProgramPage = kDefaultProgramPage;
    }
}

void TFormConfigZudured::readConfigSection(TIniFile &ini)
{
    SectionReader config(ini, kConfig);
    Config.Caption = config.string(QStringLiteral("Caption"), QStringLiteral("Zudured"));
    setWindowTitle(windowCaptionBase());
    // Position and size have separate defaults for a new file and for a section without the key:
    // the height is 454 in the first case and 280 in the second.
    const int left = config.integer(QStringLiteral("LeftPos"), 190, 100, 100);
    const int top = config.integer(QStringLiteral("TopPos"), 100);
    const int height = config.integer(QStringLiteral("Height"), 454, 280, 280);
    const int width = config.integer(QStringLiteral("Width"), 520, 280, 280);
    move(left, top);
    resize(width, height);
    adjustToContent();
    // Both folders start out as WorkingDir, which FormCreate has set before this runs.
    LastOpenFolder = config.string(QStringLiteral("LastOpenFolder"), WorkingDir);
    LastSaveFolder = config.string(QStringLiteral("LastSaveFolder"), WorkingDir);
    Config.LogFile = config.string(QStringLiteral("LogFile"), QStringLiteral("RurarAde.log"));
    Config.EnableLog = config.boolean(QStringLiteral("EnableLog"), false);
    Config.PeriodLog = config.integer(QStringLiteral("PeriodLog"), 10);
    // The key "Connected" holds the tray mode: writeSettingsAtClose stores Config.HiddenToTray
    // under it, and FormCreate acts on it at the next start.
    Config.HiddenToTray = config.boolean(QStringLiteral("Connected"), false);
    ini.UpdateFile();

    MEnableLog->setChecked(Config.EnableLog);
    applyLogSettings();
}

void TFormConfigZudured::readOsdSection(TIniFile &ini)
{
    // A look stored before the ring came keeps its plain letters.
    const bool lookStored = ini.ValueExists(kOsd, QStringLiteral("FontName"))
                            || ini.ValueExists(kOsd, QStringLiteral("Color"));
    const OsdSettings defaults;
    // The stored look has to be tested before this reader is used: its first call writes a missing
    // FontName, after which any file would seem to hold a look.
    SectionReader osd(ini, kOsd);
    Osd.FontName = osd.string(QStringLiteral("FontName"), defaults.FontName);
    Osd.Size = osd.integer(QStringLiteral("Size"), defaults.Size);
    Osd.Style = osd.string(QStringLiteral("Style"), defaults.Style);
    Osd.Color = osd.integer(QStringLiteral("Color"), defaults.Color);
    Osd.Position = osd.integer(QStringLiteral("Position"), defaults.Position);
    Osd.Top = osd.integer(QStringLiteral("Top"), defaults.Top);
    Osd.Left = osd.integer(QStringLiteral("Left"), defaults.Left);
    // The default depends on the file: a new one gets the outline switched on, one with a FontName
    // or Color but no Outline key gets it off. The choice is written at once, so it holds for
    // later starts.
    Osd.Outline = osd.boolean(QStringLiteral("Outline"), !lookStored);
    ini.UpdateFile();

    // The menu entries count from 1 and the setting from 0: Position 0 marks the entry whose data
    // is 1.
    for (QAction *item : PositionItems)
        item->setChecked(item->data().toInt() == Osd.Position + 1);
}

void TFormConfigZudured::readContentSection(TIniFile &ini)
{
    // The menu marks themselves hold these settings while the program runs; writeSettingsAtClose
    // reads them back from the entries.
    SectionReader content(ini, kContent);
    MTime->setChecked(content.boolean(QStringLiteral("Time"), true));
    MDate->setChecked(content.boolean(QStringLiteral("Date"), true));
    MTemp1->setChecked(content.boolean(QStringLiteral("Temp"), true));
    MRH1->setChecked(content.boolean(QStringLiteral("RH"), true));
    MEMC1->setChecked(content.boolean(QStringLiteral("EMC"), true));
    ini.UpdateFile();
}

void TFormConfigZudured::reportRecoveryFiles()
{
    const QStringList found = recovery::UnreportedRecoveryFiles(WorkingDir, ConfigFile);
    for (const QString &path : found)
        AddStatusLine(QStringLiteral("The unsaved image of an ended session was kept in ") + path);
    // Told once: the settings file is now newer than the files, even when
    // they were written within the same millisecond as it.
    QFile settings(ConfigFile);
    // ReadWrite keeps the file's content, where WriteOnly alone would empty it, and creates the
    // file if it is missing. It must be open for setFileTime to work.
    if (!found.isEmpty() && settings.open(QIODevice::ReadWrite)) {
        QDateTime stamp = QDateTime::currentDateTime();
        // UnreportedRecoveryFiles also reports a file whose time equals that of the settings,
        // hence the extra millisecond: a file of 12:00:00.500 moves the stamp to 12:00:00.501 or
        // later.
        for (const QString &path : found)
            stamp = std::max(stamp, QFileInfo(path).lastModified().addMSecs(1));
        settings.setFileTime(stamp, QFileDevice::FileModificationTime);
    }
}

void TFormConfigZudured::ShutdownOnSignal()
{
    // Set before close(), because FormClose reads it to decide whether questions may be asked.
    m_quietShutdown = true;
    close();
}

void TFormConfigZudured::SessionCommitData()
{
    // Keeps the image but leaves the window open and BufferChanged set, since a log-out can still
    // be cancelled after this request. The shutdown that may follow writes its own recovery file.
    if (BufferChanged)
        writeRecoveryFile();
}

void TFormConfigZudured::followSessionEnd(QGuiApplication &app)
{
    // After the window's own close this finds the shutdown done.
    connect(&app, &QGuiApplication::aboutToQuit, this, &TFormConfigZudured::ShutdownOnSignal);
    connect(&app, &QGuiApplication::commitDataRequest, this, [this] { SessionCommitData(); });
}

void TFormConfigZudured::writeRecoveryFile()
{
    // Nobody may be there to answer a box: errors go to standard error.
    try {
        // Copies kImageSize bytes starting at page 0, which relies on the pages lying one after
        // another in memory.
        const QByteArray image(reinterpret_cast<const char *>(Image.page(0)), kImageSize);
        const QString path = recovery::WriteRecoveryFile(WorkingDir, QDateTime::currentDateTime(), image);
        AddStatusLine(QStringLiteral("Unsaved image written to ") + path);
        std::fprintf(stderr, "zudured: unsaved image written to %s\n", qPrintable(path));
    } catch (const ZavError &error) {
        std::fprintf(stderr, "zudured: %s\n", qPrintable(error.text()));
    }
}

// Returns false when the window is to stay open, true when the shutdown work is done. Only the
// path with questions can return false; a quiet shutdown goes through to the end.
bool TFormConfigZudured::FormClose()
{
    closeLinkAtShutdown();
    // A quiet shutdown never saves this way. Otherwise an answer given earlier is used as it
    // stands, and the question is asked only if there is none yet and the buffer has changed.
    const bool save = !m_quietShutdown
                      && (m_bufferQuestionAnswered
                              ? m_saveAtClose
                              : BufferChanged
                                    && m_ui.confirm(boxPosition(), applicationTitle(),
                                                    QStringLiteral("Buffer changed. Save file ?")));
    if (save) {
        // Starts as false, so that a save which throws before the assignment counts as not saved.
        bool saved = false;
        runGuarded([this, &saved] { saved = saveBinCommand(AsciiTabPage, 2); });
        // A cancelled dialog, or a save that failed (its error box has been
        // shown): the window stays, so that the image can still be saved.
        if (!saved)
            return false;
    }

    if (m_quietShutdown) {
        // Nobody is there to answer a box: errors go to standard error.
        try {
            // Caught on its own, so that settings which cannot be written do not keep the image
            // from being written below.
            writeSettingsAtClose();
        } catch (const ZavError &error) {
            std::fprintf(stderr, "zudured: %s\n", qPrintable(error.text()));
        }
        // After the settings, so that the next start tells the file is new.
        if (BufferChanged)
            writeRecoveryFile();
    } else {
        // A settings file that cannot be written is reported; the program still ends.
        runGuarded([this] { writeSettingsAtClose(); });
    }

    AddStatusLine(QStringLiteral("End session: ") + sessionStamp());
    stopHelp();
    releaseOsd();
    return true;
}

void TFormConfigZudured::writeSettingsAtClose()
{
    collectOsdSettings();
    // Writes only part of what was read: the Block section and keys such as ComMeasure or LogFile
    // are left out here.
    TIniFile ini(ConfigFile);
    const TCommSetup &c = CommSetup;
    ini.WriteInteger(kComm, QStringLiteral("Type"), c.Type);
    ini.WriteString(kComm, QStringLiteral("COMPort"), c.COMPort);
    ini.WriteString(kComm, QStringLiteral("TCPHost"), c.TCPHost);
    ini.WriteString(kComm, QStringLiteral("TCPPort"), c.TCPPort);
    ini.WriteString(kComm, QStringLiteral("Baud"), c.Baud);
    ini.WriteInteger(kComm, QStringLiteral("CustomBaud"), c.CustomBaud);
    ini.WriteInteger(kComm, QStringLiteral("Address"), c.Address);
    ini.WriteInteger(kComm, QStringLiteral("TimeOut"), c.TimeOut);
    ini.WriteInteger(kComm, QStringLiteral("Retrying"), c.Retrying);

    // x() and y() include the window frame while height() and width() do not, which matches move()
    // and resize() at the next start; a frame-inclusive size would make the window grow with each
    // session.
    ini.WriteInteger(kConfig, QStringLiteral("LeftPos"), x());
    ini.WriteInteger(kConfig, QStringLiteral("TopPos"), y());
    ini.WriteInteger(kConfig, QStringLiteral("Height"), height());
    ini.WriteInteger(kConfig, QStringLiteral("Width"), width());
    ini.WriteString(kConfig, QStringLiteral("LastOpenFolder"), LastOpenFolder);
    ini.WriteString(kConfig, QStringLiteral("LastSaveFolder"), LastSaveFolder);
    ini.WriteBool(kConfig, QStringLiteral("Connected"), Config.HiddenToTray);

    ini.WriteString(kOsd, QStringLiteral("FontName"), Osd.FontName);
    ini.WriteInteger(kOsd, QStringLiteral("Size"), Osd.Size);
    // The style goes through its parsed form, so the file gets the spelling of FontStyleToText and
    // not the text as it was read.
    ini.WriteString(kOsd, QStringLiteral("Style"), FontStyleToText(TextToFontStyle(Osd.Style)));
    ini.WriteInteger(kOsd, QStringLiteral("Color"), Osd.Color);
    ini.WriteInteger(kOsd, QStringLiteral("Position"), Osd.Position);
    ini.WriteInteger(kOsd, QStringLiteral("Top"), Osd.Top);
    ini.WriteInteger(kOsd, QStringLiteral("Left"), Osd.Left);
    ini.WriteBool(kOsd, QStringLiteral("Outline"), Osd.Outline);

    ini.WriteBool(kContent, QStringLiteral("Time"), MTime->isChecked());
    ini.WriteBool(kContent, QStringLiteral("Date"), MDate->isChecked());
    ini.WriteBool(kContent, QStringLiteral("Temp"), MTemp1->isChecked());
    ini.WriteBool(kContent, QStringLiteral("RH"), MRH1->isChecked());
    ini.WriteBool(kContent, QStringLiteral("EMC"), MEMC1->isChecked());
    ini.UpdateFile();
}
