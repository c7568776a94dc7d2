/*
 * Drives periodic logging and the on-screen display from two timers. A log tick takes fresh
 * readings through MReadMeasureClick, then hands the panels' captions to the log file and, if it
 * exists, the trends view; a display tick also reads the clock and shows the ticked items as text.
 * Config and Osd hold the settings that the menu handlers change. Log settings go to the ini file
 * from here, while display settings are passed to the OSD object only once it exists.
 */
#include "window/FormConfigZudured.h"

#include "common/ScreenFit.h"
#include "settings/DisplayFormats.h"
#include "window/ElidedLabel.h"
#include "settings/IniFile.h"
#include "image/ImageFiles.h"
#include "measurements/MeasurementLog.h"
#include "monitor/OSD.h"
#include "monitor/OsdContent.h"
#include "monitor/PanelSonda.h"
#include "monitor/TrendsLibrary.h"
#include "common/UiServices.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

#include <climits>

namespace {
constexpr int kMsPerMinute = 60000;
constexpr int kOsdShowMs = 15000;
const QString kConfigSection = QStringLiteral("Config");

// The three log settings are written the moment they change.
void writeConfigValue(const QString &configFile, const std::function<void(TIniFile &)> &write)
{
    TIniFile ini(configFile);
    write(ini);
    ini.UpdateFile();
}
} // namespace

void TFormConfigZudured::connectMonitoring()
{
    // The range is set before valueChanged is connected, so a value adjusted here cannot reach
    // UpDownPeriodChange and replace Config.PeriodLog.
    UpDownPeriod->setRange(1, 240);
    UpDownPeriod->setSingleStep(1);
    if (auto *edit = UpDownPeriod->findChild<QLineEdit *>()) {
        edit->setObjectName(QStringLiteral("EditPeriod"));
        edit->setReadOnly(true);
        edit->setMaxLength(3);
    }
    // A press inside the box must not reach the window's background handler.
    GroupBoxPeriod->setAttribute(Qt::WA_NoMousePropagation);
    connect(UpDownPeriod, &QSpinBox::valueChanged, this,
            [this](int period) { runGuarded([this, period] { UpDownPeriodChange(period); }); });
    // Focus moving between widgets inside the box is not an exit; only a move to a widget outside
    // it saves the period.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        const auto inBox = [this](QWidget *w) { return w && (w == GroupBoxPeriod || GroupBoxPeriod->isAncestorOf(w)); };
        // Switching to another application leaves now empty: that is no exit.
        if (GroupBoxPeriod->isVisible() && inBox(old) && now && !inBox(now))
            runGuarded([this] { PeriodBoxExit(); });
    });

    onTriggered(MEnableLog, &TFormConfigZudured::MEnableLogClick);
    onTriggered(MFileLog, &TFormConfigZudured::MFileLogClick);
    onTriggered(MPeriodLog, &TFormConfigZudured::MPeriodLogClick);
    onTriggered(MTrends, &TFormConfigZudured::MTrendsClick);
    connect(LogTimer, &QTimer::timeout, this, &TFormConfigZudured::onLogTimer);
    connect(TimerOSD, &QTimer::timeout, this, &TFormConfigZudured::onTimerOSD);

    onTriggered(MFont, &TFormConfigZudured::MFontClick);
    // Each action carries its tag in data(), and MPositionClick accepts 1 to 6.
    for (QAction *item : PositionItems)
        connect(item, &QAction::triggered, this,
                [this, item] { runGuarded([this, item] { MPositionClick(item->data().toInt()); }); });
}

// With a stored period of 500 the box shows 240, but the blocked signal keeps 240 out of
// Config.PeriodLog, so the timer still runs on 500.
void TFormConfigZudured::applyLogSettings()
{
    // The arrows show the nearest value of their range; the period stays
    // as stored.
    const QSignalBlocker quiet(UpDownPeriod);
    UpDownPeriod->setValue(Config.PeriodLog);
    runLogTimer();
    warnIfLogStopped();
}

// The product is taken in 64 bits because it can pass INT_MAX: 35791 minutes give 2147460000 ms
// and still fit, while 35792 minutes are cut to INT_MAX. Starting a running timer restarts its
// count, so each call begins a full period.
void TFormConfigZudured::runLogTimer()
{
    // A period beyond what the timer holds (about 24 days) waits as long
    // as it can.
    LogTimer->setInterval(int(qBound(qint64(0), qint64(Config.PeriodLog) * kMsPerMinute, qint64(INT_MAX))));
    // A period of 0 (or less) gives no ticks at all.
    if (Config.EnableLog && Config.PeriodLog > 0)
        LogTimer->start();
    else
        LogTimer->stop();
}

void TFormConfigZudured::warnIfLogStopped()
{
    if (Config.EnableLog && Config.PeriodLog <= 0)
        AddStatusLine(QStringLiteral("Logging is on with period %1: no line will be written until a period is set !!!")
                          .arg(Config.PeriodLog));
}

void TFormConfigZudured::MEnableLogClick()
{
    Config.EnableLog = !Config.EnableLog;
    // The check mark is set from Config.EnableLog, so the menu follows the setting and not the
    // action's own state.
    MEnableLog->setChecked(Config.EnableLog);
    runLogTimer();
    warnIfLogStopped();
    writeConfigValue(ConfigFile, [this](TIniFile &ini) {
        ini.WriteBool(kConfigSection, QStringLiteral("EnableLog"), Config.EnableLog);
    });
}

void TFormConfigZudured::MFileLogClick()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Log file");
    request.filters = QStringList{QStringLiteral("Log file (*.log)")};
    request.filterIndex = 0;
    request.folder = LastSaveFolder;
    if (!ui().saveFile(request))
        return;
    // The filter index is read back after the dialog, so the extension follows the filter in the
    // request; value() gives an empty string if the index is out of range.
    Config.LogFile = WithFilterExtension(request.chosenPath, request.filters.value(request.filterIndex));
    LastSaveFolder = QFileInfo(Config.LogFile).absolutePath();
    writeConfigValue(ConfigFile, [this](TIniFile &ini) {
        ini.WriteString(kConfigSection, QStringLiteral("LogFile"), Config.LogFile);
    });
}

void TFormConfigZudured::MPeriodLogClick()
{
    // The fields it replaces go first: for a moment beside them it would
    // widen the window.
    StatusLink->hide();
    StatusState->hide();
    GroupBoxPeriod->show();
    GroupBoxPeriod->raise();
    UpDownPeriod->setFocus();
}

// Changes only memory and the timer. The ini file is written once, in PeriodBoxExit, and not at
// every press of an arrow.
void TFormConfigZudured::UpDownPeriodChange(int period)
{
    Config.PeriodLog = period;
    // A new period restarts the count, and starts the ticks that a stored
    // period of 0 had stopped.
    runLogTimer();
}

void TFormConfigZudured::PeriodBoxExit()
{
    GroupBoxPeriod->hide();
    writeConfigValue(ConfigFile, [this](TIniFile &ini) {
        ini.WriteInteger(kConfigSection, QStringLiteral("PeriodLog"), Config.PeriodLog);
    });
}

// The captions are the source of the logged values, so the read must finish before they are taken.
void TFormConfigZudured::LogTimerTimer()
{
    MReadMeasureClick();
    // The window may have begun to shut down during the read; nothing is logged then.
    if (Link.ShuttingDown())
        return;
    // After a failed read the captions may not be fresh, so neither the log nor the trends view
    // gets a line.
    if (TransferError) {
        AddStatusLine(QStringLiteral("Any errors in measure !!!"));
        return;
    }
    // The line carries the PC's time at the moment it is written.
    const QDateTime now = PcClock();
    if (appendLogLine(Config.LogFile, now, PanelSondaTemp->Caption(), PanelSondaRH->Caption(),
                      PanelSondaEMC->Caption()))
        displayFormats().shortDate = QStringLiteral("dd.MM.yyyy");
    // Runs whatever appendLogLine returned, and with the same now, so a line in the view carries
    // the same time as the one in the file.
    if (FormTrends)
        FormTrends->appendLine(now, PanelSondaTemp->Caption(), PanelSondaRH->Caption(), PanelSondaEMC->Caption());
}

// The view is created at the first click and kept; later clicks reload it and bring it to the
// front. If creation fails, FormTrends stays empty and the next click tries again.
void TFormConfigZudured::MTrendsClick()
{
    if (!FormTrends) {
        TrendsSource source;
        // These callbacks read Config when called, so a log file or logging state changed later is
        // seen without rebuilding the view.
        source.logFile = [this] { return Config.LogFile; };
        source.loggingOn = [this] { return Config.EnableLog; };
        source.readNow = [this](QString &temp, QString &rh, QString &emc) {
            MReadMeasureClick();
            temp = PanelSondaTemp->Caption();
            rh = PanelSondaRH->Caption();
            emc = PanelSondaEMC->Caption();
            // The three captions are filled in even when the read fails; the result tells whether
            // they may be used.
            return !TransferError;
        };
        QString error;
        FormTrends = createTrendsView(ui(), std::move(source), this, error);
        if (!FormTrends) {
            ui().showError(QStringLiteral("The Trends window cannot be loaded: ") + error);
            return;
        }
        screenfit::keepOnScreen(*FormTrends->widget());
    } else {
        FormTrends->reload();
    }
    QWidget *window = FormTrends->widget();
    window->show();
    window->raise();
    window->activateWindow();
}

// Each tick reads the clock first and the measurements second, then builds the text from
// DeviceTime and the captions.
void TFormConfigZudured::TimerOSDTimer()
{
    if (Link.ShuttingDown())
        return;
    ReadClockClick();
    MReadMeasureClick();
    // An exit during the reads has released the display.
    if (Link.ShuttingDown())
        return;
    OsdContent content;
    content.time = MTime->isChecked();
    content.date = MDate->isChecked();
    content.temp = MTemp1->isChecked();
    content.rh = MRH1->isChecked();
    content.emc = MEMC1->isChecked();
    const QString text = BuildOsdText(content, DeviceTime, PanelSondaTemp->Caption(), PanelSondaRH->Caption(),
                                      PanelSondaEMC->Caption());
    TOSD &display = osdDisplay();
    // Alignment is derived from the position at every refresh, so a position chosen since the last
    // one takes effect here.
    display.SetAlignment(OsdAlignmentFor(display.Position()));
    // With no item ticked the text can be empty, and then ShowText is not called.
    if (!text.isEmpty())
        display.ShowText(text, kOsdShowMs);
}

// The display and its window are made when first needed (tray mode's
// first refresh); until then its settings live in Osd only.
TOSD &TFormConfigZudured::osdDisplay()
{
    if (!OSD) {
        // OSD must be set before applyOsdSettings runs, since that method uses the pointer
        // unchecked.
        OSD = new TOSD(this);
        applyOsdSettings();
    }
    return *OSD;
}

// Copies Osd to the display; OSD must already exist. collectOsdSettings goes the other way.
void TFormConfigZudured::applyOsdSettings()
{
    const QFont font = osdFontFromSettings(Osd);
    OSD->SetFont(&font);
    OSD->SetColor(colorFromStored(Osd.Color));
    OSD->SetPosition(Osd.Position);
    OSD->SetExactTop(Osd.Top);
    OSD->SetExactLeft(Osd.Left);
    OSD->SetOutline(Osd.Outline);
}

void TFormConfigZudured::collectOsdSettings()
{
    // Without a display, Osd already holds the current values and is left as it is.
    if (!OSD)
        return;
    osdFontToSettings(OSD->Font(), Osd);
    Osd.Color = storedFromColor(OSD->Color());
    Osd.Position = OSD->Position();
    Osd.Top = OSD->ExactTop();
    Osd.Left = OSD->ExactLeft();
}

// The timer stops before the display is deleted, so no further tick builds a new one. Settings
// held only by the display must be collected before this call; afterwards collectOsdSettings finds
// no OSD and returns.
void TFormConfigZudured::releaseOsd()
{
    TimerOSD->stop();
    delete OSD;
    OSD = nullptr;
}

void TFormConfigZudured::MFontClick()
{
    // The dialog starts from the live display if there is one, otherwise from the stored settings.
    // The choice is then written to Osd in both cases, so a display made later gets it too.
    QFont font = OSD ? OSD->Font() : osdFontFromSettings(Osd);
    QColor color = OSD ? OSD->Color() : colorFromStored(Osd.Color);
    if (!ui().chooseFont(font, color))
        return;
    osdFontToSettings(font, Osd);
    Osd.Color = storedFromColor(color);
    if (OSD) {
        OSD->SetFont(&font);
        OSD->SetColor(color);
    }
}

// Menu tags count from 1 and positions from 0: tag 3 stores position 2. Other tags are ignored.
void TFormConfigZudured::MPositionClick(int tag)
{
    if (tag < 1 || tag > 6)
        return;
    if (OSD)
        OSD->SetPosition(tag - 1);
    Osd.Position = tag - 1;
}
