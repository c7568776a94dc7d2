#pragma once

#include <QByteArray>
#include <QString>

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
// Progress goes to standard error only when that is a terminal.
class Output {
public:
    Output(bool json, bool severalTargets);

    bool json() const { return m_json; }
    bool several() const { return m_several; }
    void setTarget(const Target *target) { m_target = target; }

    void line(const QString &text);
    void object(JsonLine object);
    // A line without the target prefix (a CSV header shared by all).
    void plainLine(const QString &text);
    void error(const QString &text);

    void progress(const QString &text);
    void endProgress();

private:
    void write(const QByteArray &bytes);

    bool m_json;
    bool m_several;
    const Target *m_target = nullptr;
    bool m_progressShown = false;
    bool m_terminal;
};
