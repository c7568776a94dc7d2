// The status bar (the link, its state, the last good read) and the stale
// marks on the readings, driven by the link's operation hooks.
#include "window/FormConfigZudured.h"

#include "window/EscapeWatcher.h"
#include "monitor/PanelSonda.h"
#include "window/ElidedLabel.h"
#include "common/UiServices.h"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

namespace {
const QString kClockStyle = QStringLiteral("QLineEdit { background: #c0c0c0; color: black; }");
// Grey at 3.9:1 on the clock's background.
const QString kStaleClockStyle = QStringLiteral("QLineEdit { background: #c0c0c0; color: #595959; }");
} // namespace

void TFormConfigZudured::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    const auto field = [](auto *label, const char *name) {
        label->setObjectName(QLatin1String(name));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setContentsMargins(4, 0, 4, 0);
        return label;
    };
    // A long port name gives way before the state does.
    StatusLink = field(new ElidedLabel(QStringLiteral("/dev/ttyUSB0, 115200 baud, address 1"), this), "StatusLink");
    // The window does not widen while a wait names the port.
    StatusState = field(new ElidedLabel(QStringLiteral("Last operation failed"), this), "StatusState");
    StatusLastRead = field(new QLabel(this), "StatusLastRead");
    bar->addWidget(StatusLink, 2);
    bar->addWidget(StatusState, 3);
    bar->addPermanentWidget(StatusLastRead);
    EditTime->setStyleSheet(kClockStyle);
    refreshLinkStatus();
}

void TFormConfigZudured::refreshLinkStatus()
{
    StatusLink->setFullText(LinkStatus::linkText(CommSetup));
    StatusState->setFullText(Status.stateText(CommSetup));
    StatusLastRead->setText(Status.lastReadText());
    // A failure in red, so that it is seen without reading.
    StatusState->setStyleSheet(Status.state() == LinkStatus::State::Failed ? QStringLiteral("color: #b00000;")
                                                                            : QString());

    const QString hints[] = {QStringLiteral("Temperature"), QStringLiteral("Relative humidity"),
                             QStringLiteral("Equilibrium Moisture Content")};
    for (uint8_t i = 0; i < 3; ++i) {
        const auto reading = LinkStatus::Reading(i);
        const bool stale = Status.isStale(reading);
        probePanel(i)->setStale(stale);
        probePanel(i)->setToolTip(stale ? hints[i] + QLatin1Char('\n') + Status.staleText(reading) : hints[i]);
    }
    const bool clockStale = Status.isStale(LinkStatus::Clock);
    EditTime->setStyleSheet(clockStale ? kStaleClockStyle : kClockStyle);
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
    const bool stop = exitAsked() || EscapeWatcher::takePressed() || (m_progress && m_progress->canceled());
    if (stop && m_command)
        m_command->stop(CommandSteps::StopReason::Stopped);
    if (stop && m_progress)
        m_progress->stopping();
    // Closing the window ends a wait for the comm server too.
    return stop || (m_command && m_command->stopped()) || Link.ShuttingDown();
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
