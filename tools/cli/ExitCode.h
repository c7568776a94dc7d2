#pragma once

#include <QString>

#include <algorithm>

// What zudured-cli (and zudured-draw) tell the caller. With several
// targets the worst of them, the highest number, is the program's.
enum class ExitCode : int {
    Done = 0,
    Differences = 1,    // image compare found differing bytes
    Usage = 2,          // bad arguments; nothing was sent
    NoAnswer = 3,       // the display did not answer (or answered nonsense)
    LinkError = 4,      // port missing, busy, no permission, comm server refused
    FileError = 5,      // a file could not be read or written, or has the wrong size
    ProbeFault = 6,     // measure --fault-exit: a probe reports a fault
    DisplayChanged = 7, // a write's --base: the display changed since; nothing written
    // SIGINT or SIGTERM cut a target short or kept it from running; the
    // program exits 128 + the signal's number (130, 143), or 124 when the
    // run's --deadline did.
    Interrupted = 128,
};

inline ExitCode worse(ExitCode a, ExitCode b)
{
    return ExitCode(std::max(int(a), int(b)));
}

// Ends the work on one target (or, for a usage error, the whole call) with
// one line for standard error.
class CliError {
public:
    CliError(ExitCode code, const QString &text) : m_code(code), m_text(text) {}
    ExitCode code() const { return m_code; }
    const QString &text() const { return m_text; }

private:
    ExitCode m_code;
    QString m_text;
};

[[noreturn]] inline void usageError(const QString &text)
{
    throw CliError(ExitCode::Usage, text);
}
