/*
 * Builds the main window with its controls and menus, and runs what surrounds the device commands:
 * guarded handlers, the status memo, window sizing and closing. The constructor creates the
 * controls before anything connects to them. Actions connected through onTriggered run inside
 * runGuarded, which shows exceptions as errors and ends a device operation the handler left open.
 * Showing or hiding the parameter box or the memo leads to adjustToContent, which sets the
 * window's height and its limit anew. Every exit request handled here becomes a close event, where
 * unsaved contents are asked about before FormClose runs.
 */
#include "window/FormConfigZudured.h"

#include "common/ScreenFit.h"
#include "common/AppInfo.h"
#include "link/LinkError.h"
#include "settings/ZavError.h"
#include "device/DeviceClock.h"
#include "monitor/PanelSonda.h"
#include "common/UiServices.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTime>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include <utility>

namespace {
// The menu owns the returned action, so callers may keep the plain pointer and never delete it.
// The object name identifies the action independently of its caption, in which an ampersand marks
// the access key.
QAction *addItem(QMenu *menu, const QString &caption, const char *name)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

// A submenu and the action that stands for it in the parent menu are two objects. Both get the
// same name, so a search by name must also give the type, QMenu or QAction.
QMenu *addSubmenu(QMenu *menu, const QString &caption, const char *name)
{
    QMenu *sub = menu->addMenu(caption);
    sub->setObjectName(QLatin1String(name));
    sub->menuAction()->setObjectName(QLatin1String(name));
    return sub;
}

// Qt flips the check mark before it emits triggered. A handler that sets the mark itself, as
// MSettingClick does, therefore overrides that flip.
QAction *addCheckItem(QMenu *menu, const QString &caption, const char *name)
{
    QAction *action = addItem(menu, caption, name);
    action->setCheckable(true);
    return action;
}
} // namespace

TFormConfigZudured::TFormConfigZudured(UiServices &ui, const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent)
    , m_ui(ui)
    , m_arguments(arguments)
{
    setObjectName(QStringLiteral("FormConfigZudured"));
    setWindowTitle(QStringLiteral("Zudured"));
    setWindowIcon(QIcon(QStringLiteral(":/zudured.png")));

    LogTimer = new QTimer(this);
    LogTimer->setObjectName(QStringLiteral("LogTimer"));
    TimerOSD = new QTimer(this);
    TimerOSD->setObjectName(QStringLiteral("TimerOSD"));
    // The interval is in milliseconds, so a tick comes every 15 seconds while the timer runs.
    // Setting it does not start the timer.
    TimerOSD->setInterval(15000);

    // The controls must come first: buildContextMenus connects to signals of GroupBoxSetting,
    // EditTime and SMemo, which are null pointers until buildControls has run.
    buildControls();
    buildMainMenu();
    buildContextMenus();
    buildStatusBar();

    connectDeviceOperations();
    connectFileCommands();
    connectEditors();
    connectMonitoring();
    connectShell();

    // The size is worked out after all controls and menus exist, because the size hint depends on
    // them. Only then can the window be placed by its real size.
    adjustToContent();
    screenfit::keepOnScreen(*this);
}

TFormConfigZudured::~TFormConfigZudured()
{
    // The base destructor still hides the window, which moves the focus:
    // the application's signals must not reach handlers of this part of
    // the object, which is gone by then.
    disconnect(qApp, nullptr, this, nullptr);
}

// Creates the central widget and everything laid out in it. The parameter box and the memo start
// hidden, and MSettingClick and MStatusClick switch them. All controls are children of the central
// widget, which the window owns, so the member pointers own nothing.
void TFormConfigZudured::buildControls()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("Client"));
    setCentralWidget(central);

    // Shades of the scheme's red, blue and maroon that stay readable on the
    // panels' light backgrounds.
    const auto probePanel = [central](const char *name, const QString &hint, const QString &label,
                                      const QString &unit, const QColor &readingColor) {
        auto *panel = new TPanelSonda(central);
        panel->setObjectName(QLatin1String(name));
        panel->setToolTip(hint);
        panel->setLabel(label);
        panel->setUnit(unit);
        // The state first: in the off state a new reading colour changes
        // nothing shown.
        panel->setState(sOff);
        panel->setReadingColor(readingColor);
        return panel;
    };
    PanelSondaTemp = probePanel("PanelSondaTemp", QStringLiteral("Temperature"), QStringLiteral("Temp"),
                                QStringLiteral("\u00B0C"), QColor(176, 0, 0));
    PanelSondaRH = probePanel("PanelSondaRH", QStringLiteral("Relative humidity"), QStringLiteral("RH"),
                              QStringLiteral("%"), Qt::blue);
    PanelSondaEMC = probePanel("PanelSondaEMC", QStringLiteral("Equilibrium Moisture Content"), QStringLiteral("EMC"),
                               QStringLiteral("%"), QColor(128, 0, 0));

    EditTime = new QLineEdit(central);
    EditTime->setObjectName(QStringLiteral("EditTime"));
    EditTime->setReadOnly(true);
    // The font first: each change lays the text out again.
    QFont clockFont = EditTime->font();
    clockFont.setBold(true);
    clockFont.setPointSize(16);
    EditTime->setFont(clockFont);
    // The start text stands in until a device clock is read and gives fitClockField a text of
    // normal length to measure.
    EditTime->setText(ClockText(QDateTime(QDate(2000, 1, 1), QTime(0, 0))));
    // With this policy the field emits customContextMenuRequested instead of opening its standard
    // edit menu. buildContextMenus connects the signal to the clock's menu.
    EditTime->setContextMenuPolicy(Qt::CustomContextMenu);
    // Called directly because textChanged is not connected until the end of this function, so the
    // text set above has not triggered it.
    fitClockField();

    GroupBoxSetting = new QGroupBox(QStringLiteral("Params"), central);
    GroupBoxSetting->setObjectName(QStringLiteral("GroupBoxSetting"));
    GroupBoxSetting->setContextMenuPolicy(Qt::CustomContextMenu);
    // An explicit hide holds when the window itself is shown later, and it makes isVisibleTo
    // report false for the first toggle.
    GroupBoxSetting->hide();

    SMemo = new QPlainTextEdit(central);
    SMemo->setObjectName(QStringLiteral("SMemo"));
    SMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The tool writes the memo; the operator copies, saves or clears it
    // through its menu, and Tab moves on.
    SMemo->setReadOnly(true);
    SMemo->setTabChangesFocus(true);
    SMemo->setMinimumHeight(91);
    SMemo->setPlainText(QStringLiteral("Status"));
    SMemo->hide();

    // Panels on top, the clock under them, then the parameter box and the
    // status memo, which takes whatever height the window has to spare.
    auto *panels = new QHBoxLayout;
    panels->setSpacing(5);
    for (TPanelSonda *panel : {PanelSondaTemp, PanelSondaRH, PanelSondaEMC})
        panels->addWidget(panel);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(3);
    column->addLayout(panels);
    column->addWidget(EditTime);
    column->addWidget(GroupBoxSetting);
    // The stretch factor of 1 against 0 everywhere else gives the memo the spare height while it
    // is shown.
    column->addWidget(SMemo, 1);
    // With the memo hidden, this spacer can take up height in its place, so the controls above are
    // not spread apart.
    column->addStretch(0);

    // A mouse press goes to the widget under the pointer, so each surface that should close the
    // period box needs the filter. The memo is a scroll area, whose mouse events arrive at its
    // viewport and not at SMemo itself.
    for (QWidget *w : std::initializer_list<QWidget *>{central, SMemo->viewport(), GroupBoxSetting, PanelSondaTemp,
                                                       PanelSondaRH, PanelSondaEMC, EditTime})
        w->installEventFilter(this);
    // Every clock text read keeps its room: the window grows for a longer
    // one and never cuts it.
    connect(EditTime, &QLineEdit::textChanged, this, &TFormConfigZudured::fitClockField);
}

// Raises the field's minimum width to fit its current text and never lowers it, so the window does
// not shrink and grow with each reading. For example, a text 180 pixels wide with no margins needs
// 196, which replaces a minimum of 150; a later text that needs 170 leaves 196 in place.
void TFormConfigZudured::fitClockField()
{
    // The text and the line edit's own frame and margins.
    const QFontMetrics metrics(EditTime->font());
    const QMargins margins = EditTime->textMargins() + EditTime->contentsMargins();
    const int needed = metrics.horizontalAdvance(EditTime->text()) + margins.left() + margins.right() + 16;
    if (needed > EditTime->minimumWidth())
        EditTime->setMinimumWidth(needed);
}

// Creates the menu bar and stores the actions in members. Only Exit and the two view switches are
// connected here, and the remaining actions are left for the connect functions that the
// constructor calls afterwards.
void TFormConfigZudured::buildMainMenu()
{
    QMenuBar *bar = menuBar();

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("MFile"));
    QMenu *params = addSubmenu(file, QStringLiteral("&Param"), "MFParams");
    MLoadParams = addItem(params, QStringLiteral("&Load"), "MLoadParams");
    MSaveParams = addItem(params, QStringLiteral("&Save"), "MSaveParams");
    QMenu *bin = addSubmenu(file, QStringLiteral("&BIN"), "MFBin");
    QMenu *binLoad = addSubmenu(bin, QStringLiteral("&Load"), "MLoadBin");
    MLoadBINAll = addItem(binLoad, QStringLiteral("&All"), "MLoadBINAll");
    MAsciiLoad = addItem(binLoad, QStringLiteral("Ascii &tab"), "MAsciiLoad");
    MStringsLoad = addItem(binLoad, QStringLiteral("&Strings"), "MStringsLoad");
    QMenu *binSave = addSubmenu(bin, QStringLiteral("&Save"), "MSaveBin");
    MSaveBINAll = addItem(binSave, QStringLiteral("&All"), "MSaveBINAll");
    MAsciiSave = addItem(binSave, QStringLiteral("Ascii &tab"), "MAsciiSave");
    MStringsSave = addItem(binSave, QStringLiteral("&Strings"), "MStringsSave");
    file->addSeparator();
    QMenu *logging = addSubmenu(file, QStringLiteral("&Logging"), "MLoging");
    MEnableLog = addCheckItem(logging, QStringLiteral("&Enable"), "MEnableLog");
    MFileLog = addItem(logging, QStringLiteral("&File"), "MFileLog");
    MPeriodLog = addItem(logging, QStringLiteral("&Period"), "MPeriodLog");
    MTrends = addItem(logging, QStringLiteral("&Trends…"), "MTrends");
    MTrends->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    file->addSeparator();
    MExit = addItem(file, QStringLiteral("E&xit"), "MExit");

    QMenu *device = bar->addMenu(QStringLiteral("&ZAV display"));
    device->setObjectName(QStringLiteral("MZudured"));
    MReadAll = addItem(device, QStringLiteral("&Read All"), "MReadAll");
    QMenu *clock = addSubmenu(device, QStringLiteral("&Clock"), "MClock");
    MClockRead = addItem(clock, QStringLiteral("&Read"), "MClockRead");
    MClockWrite = addItem(clock, QStringLiteral("&Write PC time"), "MClockWrite");
    QMenu *param = addSubmenu(device, QStringLiteral("&Param"), "MSParam");
    MParamRead = addItem(param, QStringLiteral("&Read"), "MParamRead");
    MParamWrite = addItem(param, QStringLiteral("&Write"), "MParamWrite");
    QMenu *deviceBin = addSubmenu(device, QStringLiteral("&BIN"), "MSBin");
    QMenu *binRead = addSubmenu(deviceBin, QStringLiteral("&Read"), "MBinRead");
    MAsciiRead = addItem(binRead, QStringLiteral("&Ascii tab"), "MAsciiRead");
    MStringsRead = addItem(binRead, QStringLiteral("&Strings"), "MStringsRead");
    QMenu *binWrite = addSubmenu(deviceBin, QStringLiteral("&Write"), "MBinWrite");
    MAsciiWrite = addItem(binWrite, QStringLiteral("&Ascii tab"), "MAsciiWrite");
    MStringsWrite = addItem(binWrite, QStringLiteral("&Strings"), "MStringsWrite");
    MCompare = addItem(deviceBin, QStringLiteral("&Compare"), "MCompare");
    QMenu *measure = addSubmenu(device, QStringLiteral("Read &Measure"), "MReadMeasure");
    MMeasureAll = addItem(measure, QStringLiteral("&All"), "MMeasureAll");
    MTemp = addItem(measure, QStringLiteral("&Temp"), "MTemp");
    MRH = addItem(measure, QStringLiteral("R&H"), "MRH");
    MEMC = addItem(measure, QStringLiteral("&EMC"), "MEMC");
    device->addSeparator();
    MClearBuffer = addItem(device, QStringLiteral("Clear B&uffer"), "MClearBuffer");
    device->addSeparator();
    QMenu *view = addSubmenu(device, QStringLiteral("&View"), "MView");
    // Both view items start unchecked, which matches the box and the memo that buildControls has
    // hidden.
    MSetting = addCheckItem(view, QStringLiteral("&Params"), "MSetting");
    MStatus = addCheckItem(view, QStringLiteral("&Status"), "MStatus");

    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("MEdit"));
    MChar = addItem(edit, QStringLiteral("BIN &Chars"), "MChar");
    MStrings = addItem(edit, QStringLiteral("BIN &Strings"), "MStrings");

    QMenu *setup = bar->addMenu(QStringLiteral("&Setup"));
    setup->setObjectName(QStringLiteral("MSetup"));
    MComm = addItem(setup, QStringLiteral("&Comm"), "MComm");
    MHide = addCheckItem(setup, QStringLiteral("&Hide"), "MHide");

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("MHelp"));
    MHelp1 = addItem(help, QStringLiteral("&Help"), "MHelp1");
    MAbout = addItem(help, QStringLiteral("&About"), "MAbout");

    // An action's shortcut works by default while its window is active, so these keys need no open
    // menu.
    MReadAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    MMeasureAll->setShortcut(QKeySequence(Qt::Key_F5));
    MSaveBINAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    MLoadBINAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    MExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    MHelp1->setShortcut(QKeySequence(Qt::Key_F1));

    onTriggered(MExit, &TFormConfigZudured::MExitClick);
    onTriggered(MSetting, &TFormConfigZudured::MSettingClick);
    onTriggered(MStatus, &TFormConfigZudured::MStatusClick);
}

// Builds the menus for the parameter box, the clock field and the memo and connects each to its
// control. PopupMenuTry is only filled here and is not attached to a control.
void TFormConfigZudured::buildContextMenus()
{
    PopupMenuParam = new QMenu(this);
    PopupMenuParam->setObjectName(QStringLiteral("PopupMenuParam"));
    PMRead = addItem(PopupMenuParam, QStringLiteral("&Read"), "PMRead");
    PMWrite = addItem(PopupMenuParam, QStringLiteral("&Write"), "PMWrite");
    // The signal gives the point in the box's own coordinates, while popup expects screen
    // coordinates. popup also returns at once, so the handler does not wait for the operator's
    // choice.
    connect(GroupBoxSetting, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenuParam->popup(GroupBoxSetting->mapToGlobal(at)); });

    PopupMenuSat = new QMenu(this);
    PopupMenuSat->setObjectName(QStringLiteral("PopupMenuSat"));
    MReadClock = addItem(PopupMenuSat, QStringLiteral("&Read"), "MReadClock");
    MWriteClock = addItem(PopupMenuSat, QStringLiteral("&Write PC time"), "MWriteClock");
    connect(EditTime, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenuSat->popup(EditTime->mapToGlobal(at)); });

    buildMemoMenu();

    PopupMenuTry = new QMenu(this);
    PopupMenuTry->setObjectName(QStringLiteral("PopupMenuTry"));
    // Qt menus do not show their actions' tool tips by default. The setting covers this menu
    // alone, so MContent turns it on again for its own items.
    PopupMenuTry->setToolTipsVisible(true);
    MFont = addItem(PopupMenuTry, QStringLiteral("&Font"), "MFont");
    MFont->setToolTip(QStringLiteral("Change font, size, color"));
    MPosition = addSubmenu(PopupMenuTry, QStringLiteral("&Position"), "MPosition");
    MPosition->menuAction()->setToolTip(QStringLiteral("Change position"));
    PositionGroup = new QActionGroup(this);
    PositionGroup->setExclusive(true);
    // The names and captions are matched by index and the loop counts the captions. A new position
    // needs an entry at the same index in both lists, or the loop reads past the names or pairs
    // them wrongly.
    const char *positionNames[] = {"MTopLeft", "MTopRight", "MDownLeft", "MDownRight", "MCenter", "MExact"};
    const QStringList positionCaptions = {QStringLiteral("&Top Left"), QStringLiteral("Top &Right"),
                                          QStringLiteral("&Down Left"), QStringLiteral("Do&wn Right"),
                                          QStringLiteral("&Center"), QStringLiteral("&Exact")};
    for (int i = 0; i < positionCaptions.size(); ++i) {
        QAction *item = addCheckItem(MPosition, positionCaptions.at(i), positionNames[i]);
        // The tag is the index plus one: MTopLeft at index 0 carries 1 and MExact at index 5
        // carries 6. Code that turns a tag back into an index has to subtract one.
        item->setData(i + 1);
        // The exclusive group clears the previous item when another is checked. No position is
        // checked yet at this point.
        PositionGroup->addAction(item);
        PositionItems.append(item);
    }
    MContent = addSubmenu(PopupMenuTry, QStringLiteral("&Content"), "MContent");
    MContent->menuAction()->setToolTip(QStringLiteral("Change content to view"));
    MContent->setToolTipsVisible(true);
    MTime = addCheckItem(MContent, QStringLiteral("&Time"), "MTime");
    MTime->setToolTip(QStringLiteral("Time"));
    MDate = addCheckItem(MContent, QStringLiteral("&Date"), "MDate");
    MDate->setToolTip(QStringLiteral("Date"));
    MTemp1 = addCheckItem(MContent, QStringLiteral("T&emp"), "MTemp1");
    MTemp1->setToolTip(QStringLiteral("Temperature"));
    MRH1 = addCheckItem(MContent, QStringLiteral("&RH"), "MRH1");
    MRH1->setToolTip(QStringLiteral("Relative Humidity"));
    MEMC1 = addCheckItem(MContent, QStringLiteral("E&MC"), "MEMC1");
    MEMC1->setToolTip(QStringLiteral("Equilibrium Moisture Content"));
    // All contents start switched on. setChecked emits toggled but not triggered, so this does not
    // run a handler connected to triggered.
    for (QAction *item : {MTime, MDate, MTemp1, MRH1, MEMC1})
        item->setChecked(true);
    MShow = addItem(PopupMenuTry, QStringLiteral("&Show"), "MShow");
    MShow->setToolTip(QStringLiteral("Back to config window"));
    MExit2 = addItem(PopupMenuTry, QStringLiteral("E&xit"), "MExit2");
    onTriggered(MExit2, &TFormConfigZudured::MExitClick);
}

// The handler is a member function pointer copied into the connection. With this window as the
// context object, Qt drops the connection when the window is destroyed. The checked flag that
// triggered carries is not passed on, so handlers read the state from the action.
void TFormConfigZudured::onTriggered(QAction *action, void (TFormConfigZudured::*handler)())
{
    connect(action, &QAction::triggered, this, [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
}

// Runs a handler and keeps the exceptions listed below from reaching Qt's event loop. Calls may
// nest, because a wait for the device can let another command in, so both the open operation and
// the tick name are noted at entry.
void TFormConfigZudured::runGuarded(const std::function<void()> &handler)
{
    // An error ends the device operation this handler opened, never one
    // it runs inside of (a handler run during another operation's wait).
    const uint64_t operationBefore = Link.operationId();
    const auto endOwnOperation = [this, operationBefore] {
        // Suppose the id is 7 at entry. If the handler opens operation 8 and fails, the ids differ
        // and operation 8 is ended. If it fails with the id still 7, an open operation belongs to
        // an outer handler and is left running. When the link is not busy there is nothing to end.
        if (Link.LinkBusy() && Link.operationId() != operationBefore)
            Link.EndDeviceOperation();
    };
    // A command run while a timer tick waits for the device is no part of
    // the tick: its errors get their boxes.
    const QString tick = std::exchange(m_tickSource, QString());
    // The guard puts the tick name back on every way out. It runs when the function returns, after
    // the catch blocks, so the errors below are also shown while no tick is set.
    const auto restore = qScopeGuard([this, &tick] { m_tickSource = tick; });
    try {
        handler();
    } catch (const CutByShutdown &) {
        // The progress dialog lets an exit in between two blocks; the next
        // block then finds the link closed.
        endOwnOperation();
    } catch (const ZavError &error) {
        // The operation ends before the message appears, so the link is not held while the
        // operator reads it.
        endOwnOperation();
        m_ui.showError(error.text());
    } catch (const std::exception &error) {
        endOwnOperation();
        // what() returns plain bytes, which are read here in the system's local encoding.
        m_ui.showError(QString::fromLocal8Bit(error.what()));
    }
}

// For a top-level window x() and y() are screen coordinates that include the frame. A window at
// 100, 50 puts its boxes at 120, 70.
QPoint TFormConfigZudured::boxPosition() const
{
    return QPoint(x() + 20, y() + 20);
}

// Put together anew on each call, so a change of caption or address shows the next time it is
// used. The caption "Hall" with address 5 gives "Hall 5".
QString TFormConfigZudured::windowCaptionBase() const
{
    return Config.Caption + QLatin1Char(' ') + QString::number(CommSetup.Address);
}

// Adds a line stamped with the PC's time, not the display's. The format ends in a space, which
// separates the time from the text. Lines are collected while the memo is hidden too, and its
// read-only setting stops only the operator's typing.
void TFormConfigZudured::AddStatusLine(const QString &line)
{
    SMemo->appendPlainText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss ")) + line);
}

// Called from buildContextMenus, because the memo must exist before its menu can be connected.
void TFormConfigZudured::buildMemoMenu()
{
    PopupMenuMemo = new QMenu(this);
    PopupMenuMemo->setObjectName(QStringLiteral("PopupMenuMemo"));
    MMemoCopy = addItem(PopupMenuMemo, QStringLiteral("&Copy"), "MMemoCopy");
    MMemoSave = addItem(PopupMenuMemo, QStringLiteral("&Save..."), "MMemoSave");
    MMemoClear = addItem(PopupMenuMemo, QStringLiteral("C&lear"), "MMemoClear");
    SMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenuMemo->popup(SMemo->mapToGlobal(at)); });
    // The selection, or the whole journal when nothing is selected.
    connect(MMemoCopy, &QAction::triggered, this, [this] {
        // Qt separates the lines of a selection with the paragraph separator character. Other
        // programs expect newlines, which toPlainText already delivers for the whole text.
        const QString selected = SMemo->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        QGuiApplication::clipboard()->setText(selected.isEmpty() ? SMemo->toPlainText() : selected);
    });
    // Saving goes through runGuarded because saveStatusMemo throws when the file cannot be
    // written. Copy and Clear are connected directly.
    onTriggered(MMemoSave, &TFormConfigZudured::saveStatusMemo);
    // Clearing also removes the word "Status" that the memo starts with.
    connect(MMemoClear, &QAction::triggered, SMemo, &QPlainTextEdit::clear);
}

// Writes the whole memo as UTF-8, whatever is selected. A cancelled dialog writes nothing, and a
// failure is thrown as a ZavError for runGuarded to show.
void TFormConfigZudured::saveStatusMemo()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Save status");
    request.filters = QStringList{QStringLiteral("Text file (*.txt)"), QStringLiteral("All files (*)")};
    request.folder = LastSaveFolder;
    if (!m_ui.saveFile(request))
        return;
    // QSaveFile writes to a temporary file and replaces the chosen one only in commit, so a failed
    // save leaves an existing file as it was.
    QSaveFile file(request.chosenPath);
    // The steps stop at the first failure, so errorString describes that one. The added newline
    // ends the last line, which toPlainText leaves open, and text mode turns newlines into the
    // platform's line ends.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)
        || file.write(SMemo->toPlainText().toUtf8() + '\n') < 0 || !file.commit())
        throw ZavError(QStringLiteral("Cannot write ") + request.chosenPath + QStringLiteral(": ") + file.errorString());
}

// Reports a link that could not be opened. The running command is stopped and its progress dialog
// withdrawn before the message appears, so the box does not compete with that dialog.
void TFormConfigZudured::showConnectError(const QString &text)
{
    // A wait for the comm server that closing the window ended needs no box.
    if (Link.ShuttingDown())
        return;
    // One box for a whole command: it stops at the step that could not
    // connect, and its progress dialog makes way for the box for good.
    if (m_command)
        m_command->stop(CommandSteps::StopReason::NotConnected);
    if (m_progress)
        m_progress->withdraw();
    // Inside a timer tick the error goes to timerError instead of a box that would wait for the
    // operator. runGuarded clears the tick name for commands started during a tick, so their
    // connection errors still get the box.
    if (!m_tickSource.isEmpty())
        timerError(QStringLiteral("link"), QStringLiteral("Error while connecting: ") + text);
    else
        m_ui.showErrorAt(boxPosition(), applicationTitle(), QStringLiteral("Error while connecting:\r") + text);
}

// Qt keeps override cursors on a stack: each busy call adds one and each call with false removes
// one, so the calls must come in pairs. The check for an existing override lets an unmatched call
// with false pass without effect.
void TFormConfigZudured::setBusyCursor(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    // repaint draws at once instead of queueing the work, so the window is up to date before a
    // device operation keeps the event loop from painting.
    if (busy)
        repaint();
}

// isVisibleTo tells whether the box would show if the window did. isVisible would report false
// while the window itself is hidden and the toggle could then only switch the box on. The check
// mark is taken from the result, so menu and box agree even when this is called without a click.
void TFormConfigZudured::MSettingClick()
{
    GroupBoxSetting->setVisible(!GroupBoxSetting->isVisibleTo(this));
    MSetting->setChecked(GroupBoxSetting->isVisibleTo(this));
    placeStatusMemo();
}

// Works like MSettingClick, but showing the memo also lifts the window's height limit in
// adjustToContent.
void TFormConfigZudured::MStatusClick()
{
    SMemo->setVisible(!SMemo->isVisibleTo(this));
    MStatus->setChecked(SMemo->isVisibleTo(this));
    placeStatusMemo();
}

void TFormConfigZudured::placeStatusMemo()
{
    // The layout keeps the memo under the parameter box, or under the clock
    // while the box is hidden.
    adjustToContent();
}

// Fits the window to the controls now shown. The width only grows, so a width the operator chose
// is kept, while the height is set anew for the view.
void TFormConfigZudured::adjustToContent()
{
    // Showing or hiding a control only marks the layouts as out of date. The inner layout is
    // brought up to date first, then the window's, so that the size hint describes the present
    // view.
    centralWidget()->layout()->activate();
    layout()->activate();
    const QSize hint = sizeHint();
    // Each view has its own height, the memo starting at its least; with
    // the memo shown the operator may make the window taller and the memo
    // takes the extra height, without it nothing could use more height.
    const bool memo = SMemo->isVisibleTo(this);
    // The limit is set before resize, which cannot exceed it: the old limit of a smaller view
    // would cut a taller one. With the memo hidden, a hint of 400 by 300 and a window 520 wide,
    // the limit becomes 300 and the window 520 by 300.
    setMaximumHeight(memo ? QWIDGETSIZE_MAX : hint.height());
    resize(std::max(width(), hint.width()), memo ? minimumSizeHint().height() : hint.height());
    // A view that makes the window taller must not push it past the screen.
    if (isVisible())
        screenfit::moveInside(*this);
}

// Closes the log period box on a mouse press. GroupBoxPeriod must exist before the first press
// arrives. Hiding it when it is already hidden changes nothing.
void TFormConfigZudured::FormMouseDown()
{
    GroupBoxPeriod->hide();
}

// Watches presses and the period box without consuming them: the base class gives the result, so a
// press that closes the box still does its normal work. ShowToParent and HideToParent report a
// change of the box itself, even while the window is hidden.
bool TFormConfigZudured::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        FormMouseDown();
    // The log period box takes the place of the link and state fields.
    if (watched == GroupBoxPeriod && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        showStatusFields();
    return QMainWindow::eventFilter(watched, event);
}

// Exit takes the same way as the window's close button, so closeEvent asks its question in both
// cases.
void TFormConfigZudured::MExitClick()
{
    close();
}

// Asks about unsaved contents, then runs the shutdown once. A close event that arrives while
// m_closing is set, for example during FormClose, is accepted without a second question or
// shutdown. A quiet shutdown skips the question.
void TFormConfigZudured::closeEvent(QCloseEvent *event)
{
    // Unsaved contents: save, drop them, or keep the window open.
    if (!m_closing && !m_quietShutdown && BufferChanged && !m_bufferQuestionAnswered) {
        const UiServices::Answer answer
            = m_ui.question(boxPosition(), applicationTitle(), QStringLiteral("Buffer changed. Save file ?"));
        if (answer == UiServices::Answer::Cancel) {
            event->ignore();
            return;
        }
        // The answer is only recorded here. Yes sets m_saveAtClose, while No lets the window close
        // without asking for a save.
        m_bufferQuestionAnswered = true;
        m_saveAtClose = answer == UiServices::Answer::Yes;
    }
    if (!m_closing) {
        // Set before FormClose runs, so that a further close event during the shutdown cannot
        // start it again.
        m_closing = true;
        if (!FormClose()) {
            // The shutdown was called off, so both flags go back. The window stays open and the
            // next attempt asks again if the contents are still unsaved.
            m_closing = false;
            m_bufferQuestionAnswered = false;
            event->ignore();
            return;
        }
        // quit only asks the event loop to end, so control comes back here and the event is still
        // accepted.
        QCoreApplication::quit();
    }
    event->accept();
}
