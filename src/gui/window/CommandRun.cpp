// Commands made of several device operations (Read All, Measure All) or
// of one long one (a page transfer), with their progress dialog.
#include "window/FormConfigZudured.h"

#include "window/EscapeWatcher.h"
#include "common/UiServices.h"

#include <QScopeGuard>

#include <utility>

void TFormConfigZudured::runCommand(const QString &title, const QList<CommandStep> &steps)
{
    // A step of the running command: its stop ends these steps too.
    if (m_command && m_commandSource == m_tickSource) {
        for (const CommandStep &step : steps) {
            if (commandStopped())
                return;
            step.run();
        }
        return;
    }

    QList<CommandSteps::Step> outline;
    for (const CommandStep &step : steps)
        outline.append({step.name, step.blocks});
    CommandSteps command(title, outline);
    // A timer tick may run a command of its own while this one waits.
    CommandSteps *const outer = std::exchange(m_command, &command);
    const QString outerSource = std::exchange(m_commandSource, m_tickSource);
    // Ticks run with nobody watching: no dialog for them.
    std::unique_ptr<ProgressView> outerProgress = std::exchange(
        m_progress, m_tickSource.isEmpty() ? m_ui.startProgress(this, title, command.total()) : nullptr);
    Status.commandBegun();
    const auto restore = qScopeGuard([&] {
        m_progress = std::move(outerProgress);
        m_command = outer;
        m_commandSource = outerSource;
        Status.commandEnded();
        // Ctrl+Q stopped the command: now the normal Exit.
        if (!m_command && std::exchange(m_exitAfterCommand, false))
            QMetaObject::invokeMethod(this, &TFormConfigZudured::MExitClick, Qt::QueuedConnection);
    });
    const auto stoppedLine = qScopeGuard([&] {
        if (command.stopReason() == CommandSteps::StopReason::Stopped && !Link.ShuttingDown())
            AddStatusLine(QStringLiteral("%1 stopped by the operator").arg(title));
    });
    // What the dialog's modality would hold back, short of the close box.
    const EscapeWatcher::InputHold hold(m_progress ? this : nullptr);
    EscapeWatcher::reset();
    for (int i = 0; i < steps.size(); ++i) {
        if (commandStopped())
            return;
        command.beginStep(i);
        showCommandProgress();
        steps.at(i).run();
    }
}

bool TFormConfigZudured::commandStopped()
{
    if (!m_command)
        return Link.ShuttingDown();
    // Escape may have come while a block was on its way, outside any wait.
    return stopRequested();
}

bool TFormConfigZudured::exitAsked()
{
    if (m_command && EscapeWatcher::takeQuitPressed())
        m_exitAfterCommand = true;
    return m_exitAfterCommand;
}

void TFormConfigZudured::showCommandProgress()
{
    if (!m_progress || !m_command || m_command->stopped())
        return;
    const QString waiting = Status.waitText(CommSetup);
    m_progress->setProgress(waiting.isEmpty() ? m_command->label()
                                              : m_command->label() + QStringLiteral(" \u2014 ") + waiting,
                            m_command->value());
}

void TFormConfigZudured::pageProgress(int done)
{
    if (!m_command)
        return;
    m_command->blocksDone(done);
    showCommandProgress();
}
