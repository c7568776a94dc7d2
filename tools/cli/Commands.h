#pragma once

#include "ExitCode.h"

#include <QString>

#include <memory>
#include <optional>

class Output;
class TargetDevice;
struct CliSettings;
struct Invocation;
struct Target;

// One command of the command line. It is made from the invocation before
// any display is contacted, so that every usage error (exit 2) and every
// unreadable input file (exit 5) is found while nothing has been sent.
class Command {
public:
    virtual ~Command() = default;

    // How long the display may take to answer the first presence check.
    virtual int waitMs() const { return 0; }
    // Milliseconds between the runs of a repeating command; 0 runs once.
    virtual int periodMs() const { return 0; }
    // How many runs a repeating command makes; 0 until stopped.
    virtual int rounds() const { return 0; }
    // Called once before the first run (a CSV header).
    virtual void start(Output &) {}
    // Runs on one target, whose link is open and whose display answered.
    // Failures are thrown as CliError.
    virtual ExitCode run(TargetDevice &device, const Target &target, Output &out) = 0;
    // A failed run of a repeating command ends the call only for these codes.
    virtual bool endsRepetition(ExitCode code) const { return code == ExitCode::FileError; }
    // A target failed (its link, its display). A command that reports such
    // failures its own way returns the code the target ends with; by
    // default (nullopt) the runner says the error and counts its code.
    virtual std::optional<ExitCode> takeFailure(const Target &, const CliError &) { return std::nullopt; }
    // Called once after the last run, unless a run ended the call; its
    // code counts as a target's.
    virtual ExitCode finish(Output &) { return ExitCode::Done; }
    // The file each target writes, before the target's name goes in
    // (cli::outputPath); empty for commands that write none.
    virtual QString outputBase() const { return QString(); }
};

std::unique_ptr<Command> makeCommand(const Invocation &invocation, const CliSettings &settings);

std::unique_ptr<Command> makeProbeCommand(const Invocation &invocation);
std::unique_ptr<Command> makeParamsCommand(const Invocation &invocation);
std::unique_ptr<Command> makeClockCommand(const Invocation &invocation);
std::unique_ptr<Command> makeMeasureCommand(const Invocation &invocation);
std::unique_ptr<Command> makeLogCommand(const Invocation &invocation);
std::unique_ptr<Command> makePageCommand(const Invocation &invocation, const CliSettings &settings);
std::unique_ptr<Command> makeImageCommand(const Invocation &invocation);
std::unique_ptr<Command> makeReadAllCommand(const Invocation &invocation, const CliSettings &settings);
std::unique_ptr<Command> makePublishCommand(const Invocation &invocation);

// Helpers shared by the commands.
namespace cli {
// Usage error unless every option given is one of `allowed`.
void allowOptions(const Invocation &invocation, const QStringList &allowed);
// Usage error unless the words after the command are exactly `count`.
void expectWords(const Invocation &invocation, int count, const QString &form);
// An output file for one target: with several targets the target's name
// goes before the extension (backup.bin -> backup-ttyUSB0.bin), so that
// the targets do not overwrite each other's files.
QString outputPath(const QString &path, const Target &target, bool severalTargets);
// The value of an option the command needs; a usage error when missing.
QString requiredOption(const Invocation &invocation, const QString &option);
// A file the command reads: a file error (5) unless it is a readable
// regular file.
QString readableFile(const QString &path);
// Writes bytes as the new contents of path, keeping an old file as its
// .BAK backup as the tool's BIN save does; file errors exit 5.
void saveFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
} // namespace cli
