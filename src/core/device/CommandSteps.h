#pragma once

#include <QList>
#include <QString>

// The steps of a command that runs several device operations one after
// the other (Read All, Measure All) or one long one (a page transfer):
// what its progress display shows, and whether it has been told to stop.
// A stopped command runs no further step; the step that was running ends
// as it would have on its own.
class CommandSteps {
public:
    struct Step {
        QString name;       // "character set page"
        int blocks = 0;     // flash blocks the step moves; 0 for none
    };
    enum class StopReason { None, Stopped, NotConnected };

    CommandSteps(QString title, QList<Step> steps);

    const QString &title() const { return m_title; }
    int stepCount() const { return int(m_steps.size()); }
    int currentStep() const { return m_current; }

    // Moves to step `index` (from 0), no block of it done yet.
    void beginStep(int index);
    // Blocks of the current step moved so far.
    void blocksDone(int done);

    // Progress over the whole command: one unit for a step that moves no
    // blocks, one per block for one that does.
    int total() const;
    int value() const;
    // "Step 2 of 5: character set page, 1 of 2 blocks done"; a command of one
    // step leaves out the step count.
    QString label() const;

    // The first reason given stays.
    void stop(StopReason reason);
    bool stopped() const { return m_reason != StopReason::None; }
    StopReason stopReason() const { return m_reason; }

private:
    static int units(const Step &step);

    QString m_title;
    QList<Step> m_steps;
    int m_current = 0;
    int m_blocksDone = 0;
    StopReason m_reason = StopReason::None;
};
