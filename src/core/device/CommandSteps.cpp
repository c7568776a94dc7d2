/*
 * Turns a position in a list of steps into a progress value, a total and a label. beginStep()
 * selects a step and clears its block count, blocksDone() moves on inside it, and value() and
 * label() read both.
 */
#include "device/CommandSteps.h"

#include <algorithm>
#include <utility>

CommandSteps::CommandSteps(QString title, QList<Step> steps)
    : m_title(std::move(title))
    , m_steps(std::move(steps))
{
}

int CommandSteps::units(const Step &step)
{
    // A step without blocks still weighs one unit: steps of 0, 2 and 2 blocks total 5.
    return std::max(1, step.blocks);
}

void CommandSteps::beginStep(int index)
{
    // The inner max keeps the upper bound at 0 for an empty list; std::clamp needs ordered bounds.
    m_current = std::clamp(index, 0, std::max(0, stepCount() - 1));
    m_blocksDone = 0;
}

void CommandSteps::blocksDone(int done)
{
    if (m_current < stepCount())
        m_blocksDone = std::clamp(done, 0, m_steps.at(m_current).blocks);
}

int CommandSteps::total() const
{
    int sum = 0;
    for (const Step &step : m_steps)
        sum += units(step);
    return sum;
}

int CommandSteps::value() const
{
    int sum = 0;
    for (int i = 0; i < m_current && i < stepCount(); ++i)
        sum += units(m_steps.at(i));
    return sum + m_blocksDone;
}

QString CommandSteps::label() const
{
    if (m_steps.isEmpty())
        return m_title;
    const Step &step = m_steps.at(m_current);
    QString text = step.name;
    if (step.blocks > 0)
        text += QStringLiteral(", %1 of %2 blocks done").arg(m_blocksDone).arg(step.blocks);
    if (stepCount() > 1)
        text = QStringLiteral("Step %1 of %2: ").arg(m_current + 1).arg(stepCount()) + text;
    else
        text[0] = text[0].toUpper();
    return text;
}

void CommandSteps::stop(StopReason reason)
{
    if (m_reason == StopReason::None)
        m_reason = reason;
}
