#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The built zudured-cli, run by tests and the benchmark.
QString cliProgram();

struct CliResult {
    bool finished = false;      // ended by itself within the time given
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    QStringList outLines() const;
    QStringList errLines() const;
};

// Prepares a zudured-cli process: HOME in `home` (so no settings file of the
// user is read) and no logging rules of the test environment.
void prepareCli(QProcess &process, const QString &home);

// Runs zudured-cli with the arguments to its end, for at most timeoutMs.
CliResult runCli(const QStringList &arguments, const QString &home, int timeoutMs = 60000);
