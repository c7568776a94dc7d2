#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One display to work on, as named on the command line.
struct Target {
    enum Kind { SerialPort, CommServer };
    Kind kind = SerialPort;
    QString port;          // serial: the device path; comm server: the TCP port
    QString host;          // comm server only
    QString label;         // as the user wrote it, or its name; names the target in output
    QString name;          // given in a target list; names its output files

    static Target serial(const QString &path);
    // "HOST:PORT" or "[IPv6]:PORT"; usage error when malformed.
    static Target server(const QString &hostAndPort);
};

// The link options given on the command line; unset ones come from the
// settings file or the defaults.
struct LinkOptions {
    std::optional<int> address;
    std::optional<int> baud;
    std::optional<int> timeoutMs;
    std::optional<int> retries;
    std::optional<int> settleMs;
    std::optional<int> serverWaitS;
};

// The whole command line, checked for form: every option known and every
// value of the right kind. What a command makes of its words and options
// is checked by the command (Commands.h).
struct Invocation {
    QList<Target> targets;
    LinkOptions link;
    bool json = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
    QString settingsFile;               // -c FILE; empty when not given
    QString targetList;                 // --targets FILE, "-" for standard input
    std::optional<int> jobs;            // --jobs N: lines served at once
    std::optional<int> deadlineS;       // --deadline S: the whole run ends by then

    QString command;                    // the command word: probe, params, ...
    QStringList words;                  // the words after it
    QMap<QString, QString> options;     // the command's options, by name without "--"
    QStringList forwarded;              // plot and render: every argument from the command word on

    bool hasOption(const QString &name) const { return options.contains(name); }
    QString option(const QString &name) const { return options.value(name); }
};

// Throws CliError(Usage) for anything it cannot take.
Invocation parseInvocation(const QStringList &arguments);

QString usageText();

// A whole number from low to high, or a usage error naming `what`.
int parseWholeNumber(const QString &text, int low, int high, const QString &what);
