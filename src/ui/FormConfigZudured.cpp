/*
 * Builds the main window in code, with its probe panels, clock, parameter box, status memo and
 * menus, and keeps the window's fixed size equal to what is visible. The constructor creates the
 * controls first, then the menus, then the connections, so that each stage finds the objects it
 * uses. Commands connected through onTriggered run inside runGuarded, which turns an exception
 * into an error box and ends a device operation still open. Showing or hiding the parameter box or
 * the memo places the memo anew and resizes the window. Closing runs FormClose once and then quits
 * the application.
 */
#include "ui/FormConfigZudured.h"

#include "app/AppInfo.h"
#include "app/ZavError.h"
#include "link/EscapeWatcher.h"
#include "monitor/PanelSonda.h"
#include "ui/UiServices.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>

namespace {
// The parameter box ends at y = 64 + 241 = 305, so the memo starts 7 pixels below it.
constexpr int kMemoTopBelowParams = 312;
// With that box hidden the memo follows the clock, which ends at 32 + 32 = 64: 8 pixels below.
constexpr int kMemoTopBelowClock = 72;

QAction *addItem(QMenu *menu, const QString &caption, const char *name)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

// Gives the menu and its action the same object name, so a search by name has to say which type it
// wants.
QMenu *addSubmenu(QMenu *menu, const QString &caption, const char *name)
{
    QMenu *sub = menu->addMenu(caption);
    sub->setObjectName(QLatin1String(name));
    sub->menuAction()->setObjectName(QLatin1String(name));
    return sub;
}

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
    TimerOSD->setInterval(15000);

    buildControls();
    buildMainMenu();
    // Needs buildControls first: it connects to signals of GroupBoxSetting and EditTime.
    buildContextMenus();

    connectDeviceOperations();
    connectFileCommands();
    connectEditors();
    connectMonitoring();
    connectShell();

    adjustToContent();
}

TFormConfigZudured::~TFormConfigZudured()
{
    // The base destructor still hides the window, which moves the focus:
    // the application's signals must not reach handlers of this part of
    // the object, which is gone by then.
    disconnect(qApp, nullptr, this, nullptr);
}

void TFormConfigZudured::buildControls()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("Client"));
    setCentralWidget(central);

    // The panels are 100 wide and start at 0, 105 and 210: gaps of 5 pixels, with the last one
    // ending at 310, the width of the clock below.
    const auto probePanel = [central](const char *name, int left, const QString &hint, const QColor &fontColor) {
        auto *panel = new TPanelSonda(central);
        panel->setObjectName(QLatin1String(name));
        panel->setGeometry(left, 0, 100, 30);
        panel->setToolTip(hint);
        QPalette look = panel->palette();
        look.setColor(QPalette::WindowText, fontColor);
        panel->setPalette(look);
        panel->setState(sOff);
        return panel;
    };
    PanelSondaTemp = probePanel("PanelSondaTemp", 0, QStringLiteral("Temperature"), Qt::red);
    PanelSondaRH = probePanel("PanelSondaRH", 105, QStringLiteral("Relative humidity"), Qt::blue);
    PanelSondaEMC = probePanel("PanelSondaEMC", 210, QStringLiteral("Equilibrium Moisture Content"),
                               QColor(128, 0, 0));

    EditTime = new QLineEdit(central);
    EditTime->setObjectName(QStringLiteral("EditTime"));
    EditTime->setGeometry(0, 32, 310, 32);
    EditTime->setReadOnly(true);
    // This text is also what the font loop below measures.
    EditTime->setText(QStringLiteral("Time: 00:00:00  Date: 01.01.2000"));
    // 21 pixels bold, made smaller where the desktop's font is too wide
    // for the clock text to fit the field.
    QFont clockFont = EditTime->font();
    clockFont.setBold(true);
    // Keeps the largest size whose text fits in 310 - 12 = 298 pixels. If none does, the loop ends
    // with 12 set.
    for (int pixels = 21; pixels >= 12; --pixels) {
        clockFont.setPixelSize(pixels);
        if (QFontMetrics(clockFont).horizontalAdvance(EditTime->text()) <= EditTime->width() - 12)
            break;
    }
    EditTime->setFont(clockFont);
    EditTime->setStyleSheet(QStringLiteral("QLineEdit { background: #c0c0c0; }"));
    EditTime->setContextMenuPolicy(Qt::CustomContextMenu);

    GroupBoxSetting = new QGroupBox(QStringLiteral("Params"), central);
    GroupBoxSetting->setObjectName(QStringLiteral("GroupBoxSetting"));
    GroupBoxSetting->setGeometry(0, 64, 305, 241);
    GroupBoxSetting->setContextMenuPolicy(Qt::CustomContextMenu);
    GroupBoxSetting->hide();

    // Listed after the box it overlaps, so that it shows on top of it.
    GroupBoxPeriod = new QGroupBox(QStringLiteral("Period log (min)"), central);
    GroupBoxPeriod->setObjectName(QStringLiteral("GroupBoxPeriod"));
    // Covers x 208 to 297 and y 8 to 57, and so parts of the EMC panel and the clock while it
    // shows.
    GroupBoxPeriod->setGeometry(208, 8, 89, 49);
    GroupBoxPeriod->hide();

    SMemo = new QPlainTextEdit(central);
    SMemo->setObjectName(QStringLiteral("SMemo"));
    SMemo->setGeometry(0, kMemoTopBelowParams, 305, 91);
    SMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SMemo->setPlainText(QStringLiteral("Status"));
    SMemo->hide();

    // A press on one of these hides the period box. The memo is watched through its viewport, as
    // that is the widget which gets the mouse events of a QPlainTextEdit.
    for (QWidget *w : std::initializer_list<QWidget *>{central, SMemo->viewport(), GroupBoxSetting, PanelSondaTemp,
                                                       PanelSondaRH, PanelSondaEMC, EditTime})
        w->installEventFilter(this);
}

void TFormConfigZudured::buildMainMenu()
{
    QMenuBar *bar = menuBar();

    QMenu *file = bar->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("MFile"));
    QMenu *params = addSubmenu(file, QStringLiteral("Param"), "MFParams");
    MLoadParams = addItem(params, QStringLiteral("Load"), "MLoadParams");
    MSaveParams = addItem(params, QStringLiteral("Save"), "MSaveParams");
    QMenu *bin = addSubmenu(file, QStringLiteral("BIN"), "MFBin");
    QMenu *binLoad = addSubmenu(bin, QStringLiteral("Load"), "MLoadBin");
    MLoadBINAll = addItem(binLoad, QStringLiteral("All"), "MLoadBINAll");
    MAsciiLoad = addItem(binLoad, QStringLiteral("Ascii tab"), "MAsciiLoad");
    MStringsLoad = addItem(binLoad, QStringLiteral("Strings"), "MStringsLoad");
    QMenu *binSave = addSubmenu(bin, QStringLiteral("Save"), "MSaveBin");
    MSaveBINAll = addItem(binSave, QStringLiteral("All"), "MSaveBINAll");
    MAsciiSave = addItem(binSave, QStringLiteral("Ascii tab"), "MAsciiSave");
    MStringsSave = addItem(binSave, QStringLiteral("Strings"), "MStringsSave");
    file->addSeparator();
    QMenu *logging = addSubmenu(file, QStringLiteral("Logging"), "MLoging");
    MEnableLog = addCheckItem(logging, QStringLiteral("Enable"), "MEnableLog");
    MFileLog = addItem(logging, QStringLiteral("File"), "MFileLog");
    MPeriodLog = addItem(logging, QStringLiteral("Period"), "MPeriodLog");
    MTrends = addItem(logging, QStringLiteral("Trends…"), "MTrends");
    MTrends->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    file->addSeparator();
    MExit = addItem(file, QStringLiteral("Exit"), "MExit");

    QMenu *device = bar->addMenu(QStringLiteral("ZAV display"));
    device->setObjectName(QStringLiteral("MZudured"));
    MReadAll = addItem(device, QStringLiteral("Read All"), "MReadAll");
    QMenu *clock = addSubmenu(device, QStringLiteral("Clock"), "MClock");
    MClockRead = addItem(clock, QStringLiteral("Read"), "MClockRead");
    MClockWrite = addItem(clock, QStringLiteral("Write PC time"), "MClockWrite");
    QMenu *param = addSubmenu(device, QStringLiteral("Param"), "MSParam");
    MParamRead = addItem(param, QStringLiteral("Read"), "MParamRead");
    MParamWrite = addItem(param, QStringLiteral("Write"), "MParamWrite");
    QMenu *deviceBin = addSubmenu(device, QStringLiteral("BIN"), "MSBin");
    QMenu *binRead = addSubmenu(deviceBin, QStringLiteral("Read"), "MBinRead");
    MAsciiRead = addItem(binRead, QStringLiteral("Ascii tab"), "MAsciiRead");
    MStringsRead = addItem(binRead, QStringLiteral("Strings"), "MStringsRead");
    QMenu *binWrite = addSubmenu(deviceBin, QStringLiteral("Write"), "MBinWrite");
    MAsciiWrite = addItem(binWrite, QStringLiteral("Ascii tab"), "MAsciiWrite");
    MStringsWrite = addItem(binWrite, QStringLiteral("Strings"), "MStringsWrite");
    QMenu *measure = addSubmenu(device, QStringLiteral("Read Measure"), "MReadMeasure");
    MMeasureAll = addItem(measure, QStringLiteral("All"), "MMeasureAll");
    MTemp = addItem(measure, QStringLiteral("Temp"), "MTemp");
    MRH = addItem(measure, QStringLiteral("RH"), "MRH");
    MEMC = addItem(measure, QStringLiteral("EMC"), "MEMC");
    device->addSeparator();
    MClearBuffer = addItem(device, QStringLiteral("Clear Buffer"), "MClearBuffer");
    device->addSeparator();
    QMenu *view = addSubmenu(device, QStringLiteral("View"), "MView");
    MSetting = addCheckItem(view, QStringLiteral("Params"), "MSetting");
    MStatus = addCheckItem(view, QStringLiteral("Status"), "MStatus");

    QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("MEdit"));
    MChar = addItem(edit, QStringLiteral("BIN Chars"), "MChar");
    MStrings = addItem(edit, QStringLiteral("BIN Strings"), "MStrings");

    QMenu *setup = bar->addMenu(QStringLiteral("Setup"));
    setup->setObjectName(QStringLiteral("MSetup"));
    MComm = addItem(setup, QStringLiteral("Comm"), "MComm");
    MHide = addCheckItem(setup, QStringLiteral("Hide"), "MHide");

    QMenu *help = bar->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("MHelp"));
    MHelp1 = addItem(help, QStringLiteral("Help"), "MHelp1");
    MAbout = addItem(help, QStringLiteral("About"), "MAbout");

    onTriggered(MExit, &TFormConfigZudured::MExitClick);
    onTriggered(MSetting, &TFormConfigZudured::MSettingClick);
    onTriggered(MStatus, &TFormConfigZudured::MStatusClick);
}

void TFormConfigZudured::buildContextMenus()
{
    PopupMenuParam = new QMenu(this);
    PopupMenuParam->setObjectName(QStringLiteral("PopupMenuParam"));
    PMRead = addItem(PopupMenuParam, QStringLiteral("Read"), "PMRead");
    PMWrite = addItem(PopupMenuParam, QStringLiteral("Write"), "PMWrite");
    // The signal gives the position within the widget, popup wants it on the screen. popup returns
    // at once and does not wait for a choice.
    connect(GroupBoxSetting, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenuParam->popup(GroupBoxSetting->mapToGlobal(at)); });

    PopupMenuSat = new QMenu(this);
    PopupMenuSat->setObjectName(QStringLiteral("PopupMenuSat"));
    MReadClock = addItem(PopupMenuSat, QStringLiteral("Read"), "MReadClock");
    MWriteClock = addItem(PopupMenuSat, QStringLiteral("Write PC time"), "MWriteClock");
    connect(EditTime, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenuSat->popup(EditTime->mapToGlobal(at)); });

    PopupMenuTry = new QMenu(this);
    PopupMenuTry->setObjectName(QStringLiteral("PopupMenuTry"));
    // Qt does not show the tooltips of menu items unless asked, and each menu is asked for itself:
    // MContent needs the same call.
    PopupMenuTry->setToolTipsVisible(true);
    MFont = addItem(PopupMenuTry, QStringLiteral("Font"), "MFont");
    MFont->setToolTip(QStringLiteral("Change font, size, color"));
    MPosition = addSubmenu(PopupMenuTry, QStringLiteral("Position"), "MPosition");
    MPosition->menuAction()->setToolTip(QStringLiteral("Change position"));
    PositionGroup = new QActionGroup(this);
    PositionGroup->setExclusive(true);
    // Runs parallel to positionCaptions: entry i of one belongs to entry i of the other, so both
    // have to change together.
    const char *positionNames[] = {"MTopLeft", "MTopRight", "MDownLeft", "MDownRight", "MCenter", "MExact"};
    const QStringList positionCaptions = {QStringLiteral("Top Left"), QStringLiteral("Top Right"),
                                          QStringLiteral("Down Left"), QStringLiteral("Down Right"),
                                          QStringLiteral("Center"), QStringLiteral("Exact")};
    for (int i = 0; i < positionCaptions.size(); ++i) {
        QAction *item = addCheckItem(MPosition, positionCaptions.at(i), positionNames[i]);
        // Numbers the positions from 1: "Top Left" carries 1 and "Exact" 6.
        item->setData(i + 1);
        PositionGroup->addAction(item);
        PositionItems.append(item);
    }
    MContent = addSubmenu(PopupMenuTry, QStringLiteral("Content"), "MContent");
    MContent->menuAction()->setToolTip(QStringLiteral("Change content to view"));
    MContent->setToolTipsVisible(true);
    MTime = addCheckItem(MContent, QStringLiteral("Time"), "MTime");
    MTime->setToolTip(QStringLiteral("Time"));
    MDate = addCheckItem(MContent, QStringLiteral("Date"), "MDate");
    MDate->setToolTip(QStringLiteral("Date"));
    MTemp1 = addCheckItem(MContent, QStringLiteral("Temp"), "MTemp1");
    MTemp1->setToolTip(QStringLiteral("Temperature"));
    MRH1 = addCheckItem(MContent, QStringLiteral("RH"), "MRH1");
    MRH1->setToolTip(QStringLiteral("Relative Humidity"));
    MEMC1 = addCheckItem(MContent, QStringLiteral("EMC"), "MEMC1");
    MEMC1->setToolTip(QStringLiteral("Equilibrium Moisture Content"));
    for (QAction *item : {MTime, MDate, MTemp1, MRH1, MEMC1})
        item->setChecked(true);
    MShow = addItem(PopupMenuTry, QStringLiteral("Show"), "MShow");
    MShow->setToolTip(QStringLiteral("Back to config window"));
    MExit2 = addItem(PopupMenuTry, QStringLiteral("Exit"), "MExit2");
    onTriggered(MExit2, &TFormConfigZudured::MExitClick);
}

// The member pointer is captured by value, and this as context object ends the connection with the
// window. The checked flag of triggered is dropped, so a handler has to read the state itself.
void TFormConfigZudured::onTriggered(QAction *action, void (TFormConfigZudured::*handler)())
{
    connect(action, &QAction::triggered, this, [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
}

// Runs a command so that a ZavError or std::exception ends in an error box instead of passing into
// Qt's event loop. The operation is ended before the box is asked for, and only if LinkBusy
// reports one, as a command may also fail with none open.
void TFormConfigZudured::runGuarded(const std::function<void()> &handler)
{
    // An error from inside a device operation ends that operation too.
    try {
        handler();
    } catch (const ZavError &error) {
        if (Link.LinkBusy())
            Link.EndDeviceOperation();
        m_ui.showError(error.text());
    } catch (const std::exception &error) {
        if (Link.LinkBusy())
            Link.EndDeviceOperation();
        m_ui.showError(QString::fromLocal8Bit(error.what()));
    }
}

// Lies 20 pixels right of and below the window's corner: a window at 300, 200 gives 320, 220.
QPoint TFormConfigZudured::boxPosition() const
{
    return QPoint(x() + 20, y() + 20);
}

// Joins caption and unit address with a blank: "Zudured" and 1 give "Zudured 1".
QString TFormConfigZudured::windowCaptionBase() const
{
    return Config.Caption + QLatin1Char(' ') + QString::number(CommSetup.Address);
}

void TFormConfigZudured::AddStatusLine(const QString &line)
{
    SMemo->appendPlainText(line);
}

void TFormConfigZudured::showConnectError(const QString &text)
{
    m_ui.showMessage(boxPosition(), applicationTitle(), QStringLiteral("Error while connecting:\r") + text);
}

// Qt stacks override cursors: each call with true adds one and each with false removes one, so the
// calls must come in pairs. A false with no cursor set does nothing.
void TFormConfigZudured::setBusyCursor(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    // Paints at once, since a command that then keeps the thread busy would not let the event loop
    // do it.
    if (busy)
        repaint();
}

void TFormConfigZudured::waitStarting()
{
    EscapeWatcher::install();
    EscapeWatcher::reset();
}

bool TFormConfigZudured::stopRequested()
{
    return EscapeWatcher::takePressed();
}

// isVisibleTo(this) asks whether the box would show with the window shown, so the toggle also
// works while the window is hidden, when isVisible() would be false either way.
void TFormConfigZudured::MSettingClick()
{
    GroupBoxSetting->setVisible(!GroupBoxSetting->isVisibleTo(this));
    // Qt has already flipped the check mark by now; taking it from the box keeps the two in step
    // however they stood before.
    MSetting->setChecked(GroupBoxSetting->isVisibleTo(this));
    placeStatusMemo();
}

void TFormConfigZudured::MStatusClick()
{
    SMemo->setVisible(!SMemo->isVisibleTo(this));
    MStatus->setChecked(SMemo->isVisibleTo(this));
    placeStatusMemo();
}

// Moves the memo even while it is hidden, so that it appears in the right place later. It ends by
// fitting the window, so the callers need no such call of their own.
void TFormConfigZudured::placeStatusMemo()
{
    SMemo->move(0, GroupBoxSetting->isVisibleTo(this) ? kMemoTopBelowParams : kMemoTopBelowClock);
    adjustToContent();
}

// Sizes the window to the rectangle around the visible direct children. QRect::right() is left +
// width - 1, hence the + 1: at the start the clock gives 309 and 63, so the content is 310 by 64.
// With the parameter box the height becomes 305, with box and memo 312 + 91 = 403.
void TFormConfigZudured::adjustToContent()
{
    QRect content;
    for (QWidget *child : centralWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(this) && !child->isWindow())
            content = content.united(child->geometry());
    centralWidget()->setFixedSize(content.right() + 1, content.bottom() + 1);
    // The size hint can be used before the first layout as well, when the bar does not have its
    // real height yet.
    const int menuHeight = menuBar()->sizeHint().height();
    setFixedSize(content.right() + 1, content.bottom() + 1 + menuHeight);
}

void TFormConfigZudured::FormMouseDown()
{
    GroupBoxPeriod->hide();
}

// Only watches the presses and passes them on, so hiding the period box does not cost the user the
// click.
bool TFormConfigZudured::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        FormMouseDown();
    return QMainWindow::eventFilter(watched, event);
}

// close() sends the window a close event, so the menu item and the window system's close command
// take the same path.
void TFormConfigZudured::MExitClick()
{
    close();
}

// The flag is set before FormClose is called, so a close event that comes in during that call or
// after quit() is just accepted and FormClose is not repeated. quit() is called explicitly, as the
// application could otherwise run on with another window open.
void TFormConfigZudured::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        m_closing = true;
        FormClose();
        QCoreApplication::quit();
    }
    event->accept();
}
