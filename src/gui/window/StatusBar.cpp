// The status bar (the link, its state, the last good read) and the stale
// marks on the readings, driven by the link's operation hooks.
#include "window/FormConfigZudured.h"

#include "window/EscapeWatcher.h"
#include "monitor/PanelSonda.h"
#include "window/ElidedLabel.h"
#include "common/UiServices.h"

#include <QGroupBox>
#include <QLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStatusBar>

namespace {
const QString kClockStyle = QStringLiteral("QLineEdit { background: #c0c0c0; color: black; }");
// Grey at 3.9:1 on the clock's background.
const QString kStaleClockStyle = QStringLiteral("QLineEdit { background: #c0c0c0; color: #595959; }");

// A style sheet set again, even the same, polishes the widget anew: a few
// milliseconds between two exchanges.
void restyle(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}
} // namespace

void TFormConfigZudured::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    // A status bar lets the window be narrower than its fields need; this
    // one makes the window wide enough for them.
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const auto field = [](auto *label, const char *name) {
        label->setObjectName(QLatin1String(name));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setContentsMargins(4, 0, 4, 0);
        return label;
    };
    // Made in the bar rather than moved there: a move to another parent
    // resolves a widget's style, font and palette again, and the period
    // box's style sheet for it and its children.
    StatusLink = field(new ElidedLabel(bar), "StatusLink");
    StatusState = field(new ElidedLabel(bar), "StatusState");
    StatusLastRead = field(new QLabel(bar), "StatusLastRead");
    buildPeriodBox();
    // Room to spare goes to the link, whose port's name may be long.
    bar->addWidget(StatusLink, 1);
    bar->addWidget(StatusState);
    bar->addWidget(GroupBoxPeriod, 1);
    bar->addPermanentWidget(StatusLastRead);
    // The fields are as tall as the period box, so that opening it moves
    // nothing.
    const int rowHeight = GroupBoxPeriod->sizeHint().height();
    for (QLabel *label : {static_cast<QLabel *>(StatusLink), static_cast<QLabel *>(StatusState), StatusLastRead})
        label->setMinimumHeight(rowHeight);
    reserveStatusRoom();
    GroupBoxPeriod->hide();
    GroupBoxPeriod->installEventFilter(this);
    EditTime->setStyleSheet(kClockStyle);
    refreshLinkStatus();
}

void TFormConfigZudured::reserveStatusRoom()
{
    // The state and the last good read are as wide as their longest texts
    // from the start, so that the window does not widen at the first
    // failure or the first good read.
    LinkStatus failed;
    failed.operationBegun();
    failed.operationEnded(true, QDateTime());
    LinkStatus good;
    good.operationBegun();
    good.operationEnded(false, QDateTime(QDate(2000, 1, 1), QTime(20, 58, 58)));
    const auto widest = [](QLabel *label, const QStringList &texts) {
        int width = 0;
        for (const QString &text : texts) {
            label->setText(text);
            width = std::max(width, label->QLabel::sizeHint().width());
        }
        label->clear();
        label->setMinimumWidth(width);
    };
    widest(StatusState, {failed.stateText(CommSetup), LinkStatus().stateText(CommSetup)});
    widest(StatusLastRead, {good.lastReadText(), LinkStatus().lastReadText()});
}

void TFormConfigZudured::buildPeriodBox()
{
    // A flat box in the status bar: "File" > "Logging" > "Period" opens it
    // there instead of over the clock, so the window neither widens nor
    // hides a reading.
    GroupBoxPeriod = new QGroupBox(statusBar());
    GroupBoxPeriod->setObjectName(QStringLiteral("GroupBoxPeriod"));
    GroupBoxPeriod->setFlat(true);
    GroupBoxPeriod->setStyleSheet(QStringLiteral("QGroupBox#GroupBoxPeriod { border: none; margin: 0; padding: 0; }"));
    auto *caption = new QLabel(QStringLiteral("Period log (min)"), GroupBoxPeriod);
    caption->setObjectName(QStringLiteral("LabelPeriod"));
    UpDownPeriod = new QSpinBox(GroupBoxPeriod);
    UpDownPeriod->setObjectName(QStringLiteral("UpDownPeriod"));
    caption->setBuddy(UpDownPeriod);
    auto *row = new QHBoxLayout(GroupBoxPeriod);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(caption);
    row->addWidget(UpDownPeriod);
    row->addStretch(1);
}

void TFormConfigZudured::showStatusFields()
{
    // While the display is waited for, the state names the port and takes
    // the whole bar; the period box, while open, takes the link's and the
    // state's place.
    const bool period = GroupBoxPeriod->isVisibleTo(this);
    const bool waiting = Status.state() == LinkStatus::State::Waiting
                         || Status.state() == LinkStatus::State::ServerWaiting;
    StatusLink->setVisible(!period && !waiting);
    StatusState->setVisible(!period);
    StatusLastRead->setVisible(!waiting);
}

void TFormConfigZudured::refreshLinkStatus()
{
    // The port's name may shorten, never the baud and the address; a wait
    // text keeps its "(Esc to stop)" however long the port's name.
    constexpr int kLinkPortRoom = 44;
    constexpr int kWaitPortRoom = 12;
    const QString location = LinkStatus::locationText(CommSetup);
    const QString linkBefore = StatusLink->fullText();
    StatusLink->setFullText(LinkStatus::linkText(CommSetup), location, kLinkPortRoom);
    StatusState->setFullText(Status.stateText(CommSetup), location, kWaitPortRoom);
    StatusLastRead->setText(Status.lastReadText());
    showStatusFields();
    // The window grows at once for a longer link (a status bar tells its
    // window only in a later event). Only then: a layout run between two
    // exchanges costs the wire time.
    if (StatusLink->fullText() != linkBefore) {
        statusBar()->layout()->activate();
        layout()->activate();
    }
    // A failure in red, so that it is seen without reading.
    restyle(StatusState, Status.state() == LinkStatus::State::Failed ? QStringLiteral("color: #b00000;") : QString());

    const QString hints[] = {QStringLiteral("Temperature"), QStringLiteral("Relative humidity"),
                             QStringLiteral("Equilibrium Moisture Content")};
    for (uint8_t i = 0; i < 3; ++i) {
        const auto reading = LinkStatus::Reading(i);
        const bool stale = Status.isStale(reading);
        probePanel(i)->setStale(stale);
        probePanel(i)->setToolTip(stale ? hints[i] + QLatin1Char('\n') + Status.staleText(reading) : hints[i]);
    }
    const bool clockStale = Status.isStale(LinkStatus::Clock);
    restyle(EditTime, clockStale ? kStaleClockStyle : kClockStyle);
    EditTime->setToolTip(clockStale ? Status.staleText(LinkStatus::Clock) : QString());
}

void TFormConfigZudured::waitStarting()
{
    watchEscape();
    Status.waitBegun();
    refreshLinkStatus();
}

void TFormConfigZudured::stillWaiting(qint64 silentMs)
{
    Status.waitGoesOn(silentMs);
    showCommandProgress();
}

void TFormConfigZudured::serverWaitStarting()
{
    watchEscape();
    Status.serverWaitBegun();
    refreshLinkStatus();
    showCommandProgress();
}

void TFormConfigZudured::watchEscape()
{
    EscapeWatcher::install();
    // A press while the command's last block was on its way still ends it.
    if (m_command && EscapeWatcher::takePressed())
        m_command->stop(CommandSteps::StopReason::Stopped);
    EscapeWatcher::reset();
}

bool TFormConfigZudured::stopRequested()
{
    // Closing the window ends a wait for the comm server too.
    const bool stop = exitAsked() || EscapeWatcher::takePressed() || (m_progress && m_progress->canceled())
                      || Link.ShuttingDown();
    if (stop && m_command)
        m_command->stop(CommandSteps::StopReason::Stopped);
    if (stop && m_progress)
        m_progress->stopping();
    return stop || (m_command && m_command->stopped());
}

void TFormConfigZudured::waitEnded()
{
    Status.waitEnded();
    refreshLinkStatus();
    // The dialog may be due before the blocks, which hold the event loop.
    showCommandProgress();
}

void TFormConfigZudured::serverWaitEnded()
{
    Status.waitEnded();
    refreshLinkStatus();
}

void TFormConfigZudured::operationBegun()
{
    Status.operationBegun();
    refreshLinkStatus();
}

void TFormConfigZudured::operationEnded(bool failed)
{
    Status.operationEnded(failed, QDateTime::currentDateTime());
    refreshLinkStatus();
}
