#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

struct Target;

// One JSON object on one line, keys in the order added.
class JsonLine {
public:
    JsonLine &add(const QString &key, int value);
    JsonLine &add(const QString &key, const QString &value);
    JsonLine &add(const QString &key, bool value);
    JsonLine &addNull(const QString &key);
    // A number or other JSON text written as it stands.
    JsonLine &addRaw(const QString &key, const QByteArray &json);
    JsonLine &prepend(const QString &key, const QString &value);

    QByteArray text() const { return '{' + m_members + '}'; }

private:
    static QByteArray member(const QString &key, const QByteArray &json);
    QByteArray m_members;
};

QByteArray jsonString(const QString &text);

// Everything the program prints. Results go to standard output, as lines
// or JSON objects; with several targets each names its target (a "label: "
// prefix, a "target" key). Errors are single lines on standard error.
// Progress goes to standard error only when that is a terminal and only
// one target runs.
//
// Targets run side by side, each with an Output of its own that holds what
// it prints (held()) until the runner passes it on in the targets' order,
// so that one target's lines stay together and the order is the same at
// every run. A note of what a target waits for is the exception: it goes
// to standard error at once, as one line naming the target.
class Output {
public:
    Output(bool json, bool severalTargets, const Target *target = nullptr, bool hold = false);

    bool json() const { return m_json; }
    bool several() const { return m_several; }

    void line(const QString &text);
    void object(JsonLine object);
    // A line without the target prefix (a CSV header shared by all).
    void plainLine(const QString &text);
    // Bytes as they are (--out - : a page image on standard output).
    void raw(const QByteArray &bytes);
    void error(const QString &text);
    // The target failed: its error line, and with --json its record
    // {"target": ..., "error": ..., "exit": N} on standard output.
    void failure(const QString &text, int exitCode);
    // With --json only: the record of a failed target, without its line.
    void record(const QString &text, int exitCode);
    // One line on standard error saying what the target waits for, at once.
    void note(const QString &text);

    void progress(const QString &text);
    void endProgress();

    // Writes what a holding output held, in order, and forgets it.
    void release();

private:
    struct Chunk {
        bool error;
        QByteArray bytes;
    };
    void write(bool error, const QByteArray &bytes);
    QString prefix() const;

    bool m_json;
    bool m_several;
    const Target *m_target;
    bool m_hold;
    std::vector<Chunk> m_held;
    bool m_progressShown = false;
    bool m_terminal;
};
