#pragma once

#include "settings/Settings.h"
#include "device/CommandSteps.h"
#include "device/DeviceSession.h"
#include "device/Workbench.h"
#include "device/LinkStatus.h"
#include "image/ConfigImage.h"
#include "image/EditorCopies.h"
#include "image/PageCompare.h"
#include "link/DeviceLink.h"
#include "link/LinkHost.h"
#include "dialogs/SystemPorts.h"
#include "monitor/OsdContent.h"

#include <QDateTime>
#include <QMainWindow>
#include <QSet>
#include <QStringList>

#include <QDateTime>

#include <array>
#include <bitset>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QCheckBox;
class QGroupBox;
class QGuiApplication;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSlider;
class QTimer;
class ElidedLabel;
class ProgressView;
class TFBlock;
class TFormChars;
class TFormCompare;
class TFormStrings;
class TPanelSonda;
class TIniFile;
class UiServices;

// monitoring, tray mode, help, About and link setup
class QSpinBox;
class QSystemTrayIcon;
class TFCommSetup;
class TFormAbout;
class THelpWindow;
class TOSD;
class TrendsView;
class TTrayStandIn;

// The main window and main controller: owns all state of the tool for the
// whole run. Its handlers sit beside it in window/, one file by subject.
class TFormConfigZudured : public QMainWindow, public LinkHost {
    Q_OBJECT

public:

    // arguments: the full command line, program path first.
    TFormConfigZudured(UiServices &ui, const QStringList &arguments, QWidget *parent = nullptr);
    ~TFormConfigZudured() override;

    // ---- start-up and shutdown --------------------------------------------
    void FormCreate();            // throws ZavError on a start-up error
    // False when the close is cancelled: the save asked for at close failed
    // or its dialog was cancelled.
    bool FormClose();
    void MExitClick();
    // SIGTERM, SIGINT or SIGHUP, or the application quitting without the
    // window's close (the desktop session ends): the same shutdown without
    // questions; an unsaved image goes to a recovery file in the working
    // folder.
    void ShutdownOnSignal();
    // The desktop session asks to save before it may end the tool: an
    // unsaved image goes to a recovery file; the tool goes on running.
    void SessionCommitData();
    // Ends the tool the quiet way when the application quits or the session
    // ends without the window's close.
    void followSessionEnd(QGuiApplication &app);

    // ---- tray mode ---------------------------------------------------------
    void EnterTrayMode();

    // ---- BIN files, block dialog, Clear Buffer, parameter files -------------
    void MLoadBinClick();
    void MAsciiLoadClick();
    void MStringsLoadClick();
    void MSaveBINAllClick();
    void MAsciiSaveClick();
    void MStringsSaveClick();
    void MClearBufferClick();
    void MLoadParamsClick();
    void MSaveParamsClick();
    // Bytes read into (written from) the image; 0 when the dialog was
    // cancelled. A load that would replace changes (see PageReplace.cpp)
    // asks first and reads nothing when the operator cancels; the editors
    // named (chars, program) are the command's, whatever range it reads.
    int LoadImageFile(int start, int count, bool chars, bool program);
    int SaveImageFile(int start, int count);
    TFBlock *FBlock = nullptr;
    QString OpenFileName;       // the file dialogs' last chosen files
    QString SaveFileName;

    // ---- editors -------------------------------------------------------------
    void MCharClick();
    void MStringsClick();
    TFormChars *FormChars = nullptr;        // created once, shown modally
    TFormStrings *FormStrings = nullptr;

    // ---- parameters --------------------------------------------------------
    void ShowParam(uint8_t index);         // brings one parameter's control in line
    void MParamReadClick();
    void MParamWriteClick();
    void TrackSpeedBrightChange();
    void TrackSpeedScrollChange();
    void TrackBrightChange();
    void TrackDelayXChange();
    void TrackTimeOutRXChange();
    void CheckBoxCRClick();
    QLineEdit *LabeledVersion = nullptr;
    QSlider *TrackSpeedBright = nullptr, *TrackSpeedScroll = nullptr, *TrackBright = nullptr;
    QSlider *TrackDelayTX = nullptr, *TrackTimeOutRX = nullptr;
    QLabel *LabelValSpeedBright = nullptr, *LabelValSpeedScroll = nullptr, *LabelValBrightness = nullptr;
    QLabel *LabelValDelayTX = nullptr, *LabelValTimeOutRX = nullptr;
    QCheckBox *CheckBoxCR = nullptr;

    // ---- device clock, measurements, flash pages ---------------------------
    void ReadClockClick();
    void WritePCtimeClick();
    void MTempClick();
    void MRHClick();
    void MEMCClick();
    void MReadMeasureClick();
    // Inside an open device operation; the outcome is TransferError.
    void ReadFlashPage(uint8_t page) { Bench.readFlashPage(page); }
    // blocksDone, when given, gets the blocks the display took (0 to 2).
    void WriteFlashPage(uint8_t page, int *blocksDone = nullptr) { Bench.writeFlashPage(page, blocksDone); }
    void MAsciiReadClick();
    void MStringsReadClick();
    void MAsciiWriteClick();
    void MStringsWriteClick();
    void MReadAllClick();
    // Reads both pages from the display and shows how they differ from the image.
    void MCompareClick();
    TFormCompare *FormCompare = nullptr;    // made at first use

    // ---- views and status memo --------------------------------------------
    void MSettingClick();
    void MStatusClick();
    void FormMouseDown();
    void AddStatusLine(const QString &line);
    QString windowCaptionBase() const;     // Caption + " " + Address

    // LinkHost
    void appendStatus(const QString &line) override { AddStatusLine(line); }
    void showConnectError(const QString &text) override;
    void setBusyCursor(bool busy) override;
    // Escape pressed while the tool is the active application ends a wait,
    // and the whole command the wait belongs to.
    void waitStarting() override;
    void stillWaiting(qint64 silentMs) override;
    bool stopRequested() override;
    void waitEnded() override;
    void serverWaitStarting() override;
    void serverWaitEnded() override;
    void operationBegun() override;
    void operationEnded(bool failed) override;

    // Runs a menu command or timer handler: an error raised inside ends it
    // and is shown in the standard error box.
    void runGuarded(const std::function<void()> &handler);
    // Connects an action to a handler run through runGuarded.
    void onTriggered(QAction *action, void (TFormConfigZudured::*handler)());

    UiServices &ui() { return m_ui; }
    QPoint boxPosition() const;            // main window left + 20, top + 20

    // ---- state ----------------------------------------------------------------
    // The device side: link, parameters, clock, image and the operations on
    // them. The names below are its members, as the handlers use them.
    Workbench Bench{*this};
    TCommSetup &CommSetup = Bench.CommSetup;
    std::array<uint8_t, DeviceSession::ParamCount> &ParamTable = Bench.ParamTable;
    QDateTime &DeviceTime = Bench.DeviceTime;
    std::function<QDateTime()> &CurrentPCTime = Bench.CurrentPCTime;
    ConfigImage &Image = Bench.Image;
    bool &BufferChanged = Bench.BufferChanged;
    // The outcome of the last device operation, set by the workbench only.
    bool &TransferError = Bench.TransferError;
    DeviceLink &Link = Bench.Link;
    DeviceSession &Session = Bench.Session;
    // The link's state and the readings' age, as the status bar shows them.
    LinkStatus &Status = Bench.Status;
    // The serial ports the system offers: the first start's port and the
    // setup dialog's list.
    std::function<QList<PortEntry>()> SystemPorts = systemPorts;
    TConfig Config;
    OsdSettings Osd;
    // The editors' copies and the edits they have not applied yet.
    EditorCopies EditorPages{Image};
    // Pages holding changes an editor applied that no file holds yet: the
    // changes a command that replaces the page would lose.
    std::bitset<kPageCount> EditedPages;
    QString WorkingDir;
    QString ConfigFile;
    uint16_t BlockStart = 28;
    uint16_t BlockCount = 2;
    uint8_t AsciiTabPage = 28;
    uint8_t ProgramPage = 29;
    bool EnableBlock = false;
    QString LastOpenFolder;
    QString LastSaveFolder;

    // ---- device link -------------------------------------------------------
    // Brings the status bar and the stale marks in line with Status.
    void refreshLinkStatus();
    // A wait that Escape ends begins: a press made before it is forgotten.
    void watchEscape();

    // ---- controls ----------------------------------------------------------
    TPanelSonda *PanelSondaTemp = nullptr;
    TPanelSonda *PanelSondaRH = nullptr;
    TPanelSonda *PanelSondaEMC = nullptr;
    QLineEdit *EditTime = nullptr;
    QGroupBox *GroupBoxPeriod = nullptr;
    QGroupBox *GroupBoxSetting = nullptr;
    QPlainTextEdit *SMemo = nullptr;
    ElidedLabel *StatusLink = nullptr;      // status bar: port, baud, address
    ElidedLabel *StatusState = nullptr;     // idle, busy, waiting, failed
    QLabel *StatusLastRead = nullptr;       // time of the last good read
    QTimer *LogTimer = nullptr;
    QTimer *TimerOSD = nullptr;

    // ---- main menu ----------------------------------------------------------
    QAction *MLoadParams = nullptr, *MSaveParams = nullptr;
    QAction *MLoadBINAll = nullptr, *MAsciiLoad = nullptr, *MStringsLoad = nullptr;
    QAction *MSaveBINAll = nullptr, *MAsciiSave = nullptr, *MStringsSave = nullptr;
    QAction *MEnableLog = nullptr, *MFileLog = nullptr, *MPeriodLog = nullptr, *MTrends = nullptr;
    QAction *MExit = nullptr;
    QAction *MReadAll = nullptr;
    QAction *MClockRead = nullptr, *MClockWrite = nullptr;
    QAction *MParamRead = nullptr, *MParamWrite = nullptr;
    QAction *MAsciiRead = nullptr, *MStringsRead = nullptr;
    QAction *MAsciiWrite = nullptr, *MStringsWrite = nullptr, *MCompare = nullptr;
    QAction *MMeasureAll = nullptr, *MTemp = nullptr, *MRH = nullptr, *MEMC = nullptr;
    QAction *MClearBuffer = nullptr;
    QAction *MSetting = nullptr, *MStatus = nullptr;
    QAction *MChar = nullptr, *MStrings = nullptr;
    QAction *MComm = nullptr, *MHide = nullptr;
    QAction *MHelp1 = nullptr, *MAbout = nullptr;

    // ---- context menus --------------------------------------------------------
    QMenu *PopupMenuParam = nullptr;
    QAction *PMRead = nullptr, *PMWrite = nullptr;
    QMenu *PopupMenuSat = nullptr;
    QAction *MReadClock = nullptr, *MWriteClock = nullptr;
    QMenu *PopupMenuMemo = nullptr;        // on SMemo
    QAction *MMemoCopy = nullptr, *MMemoSave = nullptr, *MMemoClear = nullptr;
    QMenu *PopupMenuTry = nullptr;
    QAction *MFont = nullptr;
    QMenu *MPosition = nullptr;
    QActionGroup *PositionGroup = nullptr;
    QList<QAction *> PositionItems;        // tags 1..6 for placements 0..5
    QMenu *MContent = nullptr;
    QAction *MTime = nullptr, *MDate = nullptr, *MTemp1 = nullptr, *MRH1 = nullptr, *MEMC1 = nullptr;
    QAction *MShow = nullptr, *MExit2 = nullptr;

    // ---- measurement log and on-screen display ----------------------------
    void MEnableLogClick();
    void MFileLogClick();
    void MPeriodLogClick();
    void UpDownPeriodChange(int period);
    void PeriodBoxExit();
    void LogTimerTimer();
    void MTrendsClick();
    void TimerOSDTimer();
    void MFontClick();
    void MPositionClick(int tag);
    // The two timers' ticks as the timers run them: an error goes to the
    // status memo and, once per kind until a good tick clears it, to a
    // notice that blocks nothing; the timer keeps running.
    void onLogTimer();
    void onTimerOSD();
    // An error of a device operation that the operator is told of: a box
    // inside a command, a memo line and a notice inside a timer tick.
    void reportError(const QString &kind, const QString &text);
    QSpinBox *UpDownPeriod = nullptr;
    TOSD *OSD = nullptr;                  // made at first use
    TOSD &osdDisplay();
    TrendsView *FormTrends = nullptr;     // made at first use
    // The PC clock as the log reads it.
    std::function<QDateTime()> PcClock = [] { return QDateTime::currentDateTime(); };

    // ---- tray mode, help, About box, link setup ------------------------------
    void MHideClick();
    void MShowClick();
    void MHelp1Click();
    void MAboutClick();
    void MCommClick();
    QSystemTrayIcon *TrayIcon = nullptr;
    // Stands in for the tray icon where the desktop has no notification area.
    TTrayStandIn *TrayStandIn = nullptr;
    TFormAbout *FormAbout = nullptr;
    TFCommSetup *FCommSetup = nullptr;     // made at first use, like the other dialogs
    TFCommSetup &commSetupDialog();
    QString HelpFolder;                    // found at the first help asked for
    THelpWindow *FormHelp = nullptr;       // made at first use

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMainMenu();
    void buildContextMenus();
    void buildMemoMenu();
    void saveStatusMemo();
    void placeStatusMemo();
    void fitClockField();
    void adjustToContent();

    void readCommSection(TIniFile &ini);
    void readBlockSection(TIniFile &ini);
    void readConfigSection(TIniFile &ini);
    void readOsdSection(TIniFile &ini);
    void readContentSection(TIniFile &ini);
    void writeSettingsAtClose();
    QString findWorkingDir() const;
    QString findConfigFile() const;

    // Each subject connects its own menu entries and builds its own
    // controls; called once from the constructor.
    void connectDeviceOperations();
    void connectFileCommands();
    void connectEditors();
    void connectMonitoring();
    void connectShell();

    // Start-up and shutdown steps that belong to other subjects.
    void closeLinkAtShutdown();
    void reportRecoveryFiles();
    void applyLogSettings();
    // Sets the log timer from the period and the enabled flag.
    void runLogTimer();
    // Logging on with a period of 0 or less writes nothing: says so.
    void warnIfLogStopped();
    void applyOsdSettings();
    void collectOsdSettings();
    void releaseOsd();
    void stopHelp();

    // BIN files: block selection and the load and save commands.
    bool selectBlock(int firstPage, int pageCount);
    void loadBinCommand(int firstPage, int pageCount, bool refreshChars, bool refreshProgram);
    // False when the block dialog or the file dialog was cancelled.
    bool saveBinCommand(int firstPage, int pageCount);

    // Pages a command replaces (PageReplace.cpp): the pages it writes and
    // the editors whose copies follow them (those of the pages, and those
    // a load names whatever range the block dialog chose).
    struct PageReplacement {
        QList<int> pages;
        QList<EditorCopies::Editor> editors;
    };
    PageReplacement replacement(const QList<int> &pages, bool chars = false, bool program = false) const;
    int editorPage(EditorCopies::Editor editor) const;
    QString pageName(int page) const;
    // What the replacement would lose, as a sentence; empty when nothing.
    QString lostChanges(const PageReplacement &replaced) const;
    // Asks once before changes are lost, Cancel the default; `by` names what
    // replaces them ("the file's page"). True when nothing is lost or the
    // operator agreed.
    bool confirmReplace(const PageReplacement &replaced, const QString &by);
    // The pages now hold what the command brought: no file lacks their
    // edits any more, and the editors' copies follow them.
    void pagesReplaced(const PageReplacement &replaced);
    // Before an editor shows: a copy without edits of its own takes the
    // image's page, however the page changed meanwhile.
    void syncEditorCopies();
    // An editor's apply step: copy, checksum, unsaved.
    void applyEditorCopy(EditorCopies::Editor editor);
    // The shutdown's recovery file, written without a question.
    void writeRecoveryFile();

    // Device operations: the parameter box and the steps they share.
    void buildParamControls();
    // Shows what the workbench did, as it does it.
    void followWorkbench();
    // A parameter slider moved: shows its value and sends it.
    void paramTrackChanged(uint8_t index);
    void readPageCommand(uint8_t page);
    // The page reads without the question, as Read All runs them.
    void readAsciiPage();
    void readProgramPage();
    void writePageCommand(uint8_t page, const QString &name, const QString &errorLine);
    // Compare before write: asks when the display's page changed since read.
    bool confirmPageWrite(uint8_t page);
    TPanelSonda *probePanel(uint8_t index) const;

    // Commands of several device operations, or of one long one: a
    // progress dialog, and one Escape, Cancel or link that cannot be opened
    // ends the whole command after the step under way. Run as a step of
    // another command (Measure All inside Read All), the steps become part
    // of that one.
    struct CommandStep {
        QString name;
        int blocks;
        std::function<void()> run;
    };
    void runCommand(const QString &title, const QList<CommandStep> &steps);
    bool commandStopped();
    // Ctrl+Q came during the command: it stops, and Exit follows.
    bool exitAsked();
    void showCommandProgress();
    void pageProgress(int done);
    void buildStatusBar();
    void buildPeriodBox();
    void reserveStatusRoom();
    // Which status bar fields show, for the state and the period box.
    void showStatusFields();
    CommandSteps *m_command = nullptr;
    bool m_exitAfterCommand = false;  // Ctrl+Q came while a command held the window
    QString m_commandSource;         // the tick it runs in, empty for the operator's
    std::unique_ptr<ProgressView> m_progress;

    // Timer ticks (see onLogTimer).
    void runTimerTick(const QString &source, const std::function<void()> &handler);
    void timerError(const QString &kind, const QString &text);
    QString m_tickSource;           // "Log tick", "Tray refresh" while one runs
    QSet<QString> m_noticedErrors;  // source and kind, until a good tick
    QSet<QString> m_tickErrors;     // raised by the running tick

    UiServices &m_ui;
    QStringList m_arguments;
    bool m_closing = false;
    bool m_quietShutdown = false;
    // The close question was answered before the shutdown ran.
    bool m_bufferQuestionAnswered = false;
    bool m_saveAtClose = false;
};
