/*
 * Turns results, errors and progress into bytes on standard output and standard error. Results and
 * errors come together in write(), which either keeps them as chunks until release() or hands them
 * to print(), where one lock shared by the Output objects covers each chunk. Notes bypass the
 * holding and go straight to print(). JsonLine collects the members of an object as text, and the
 * braces are put on when that text is asked for.
 */
#include "Output.h"

#include "Invocation.h"

#include <cstdio>
#include <mutex>
#include <unistd.h>

QByteArray jsonString(const QString &text)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\') {
            out += '\\';
            out += char(u);
        } else if (u < 0x20) {
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0')).toLatin1();
        } else {
            out += QString(c).toUtf8();
        }
    }
    return out + '"';
}

QByteArray JsonLine::member(const QString &key, const QByteArray &json)
{
    return jsonString(key) + ": " + json;
}

JsonLine &JsonLine::addRaw(const QString &key, const QByteArray &json)
{
    if (!m_members.isEmpty())
        m_members += ", ";
    m_members += member(key, json);
    return *this;
}

JsonLine &JsonLine::add(const QString &key, int value)
{
    return addRaw(key, QByteArray::number(value));
}

JsonLine &JsonLine::add(const QString &key, const QString &value)
{
    return addRaw(key, jsonString(value));
}

// Wrap text in a QString before calling add(): a plain character literal would convert to bool
// here and be written as true.
JsonLine &JsonLine::add(const QString &key, bool value)
{
    return addRaw(key, value ? "true" : "false");
}

JsonLine &JsonLine::addNull(const QString &key)
{
    return addRaw(key, "null");
}

JsonLine &JsonLine::prepend(const QString &key, const QString &value)
{
    const QByteArray first = member(key, jsonString(value));
    m_members = m_members.isEmpty() ? first : first + ", " + m_members;
    return *this;
}

namespace {
// Targets print from threads of their own: one chunk at a time.
std::mutex g_printing;

// The byte count goes to fwrite, so zero bytes from raw() are written too instead of ending the
// output.
void print(bool error, const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(g_printing);
    FILE *stream = error ? stderr : stdout;
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}
} // namespace

Output::Output(bool json, bool severalTargets, const Target *target, bool hold)
    : m_json(json)
    , m_several(severalTargets)
    , m_target(target)
    , m_hold(hold)
    , m_terminal(::isatty(STDERR_FILENO) == 1 && !severalTargets)
{
}

QString Output::prefix() const
{
    return m_several && m_target ? m_target->label + QStringLiteral(": ") : QString();
}

// The progress line is erased first, as a result would otherwise be written behind it on the
// terminal.
void Output::write(bool error, const QByteArray &bytes)
{
    endProgress();
    if (m_hold)
        m_held.push_back({error, bytes});
    else
        print(error, bytes);
}

void Output::release()
{
    for (const Chunk &chunk : m_held)
        print(chunk.error, chunk.bytes);
    m_held.clear();
}

void Output::line(const QString &text)
{
    write(false, (prefix() + text).toUtf8() + '\n');
}

void Output::plainLine(const QString &text)
{
    write(false, text.toUtf8() + '\n');
}

void Output::raw(const QByteArray &bytes)
{
    write(false, bytes);
}

void Output::object(JsonLine object)
{
    if (m_several && m_target)
        object.prepend(QStringLiteral("target"), m_target->label);
    write(false, object.text() + '\n');
}

void Output::error(const QString &text)
{
    write(true, "zudured-cli: " + (prefix() + text).toLocal8Bit() + '\n');
}

void Output::failure(const QString &text, int exitCode)
{
    error(text);
    record(text, exitCode);
}

// The target is named whenever there is one, even if it is the only one, unlike in object(), which
// adds it only with several targets.
void Output::record(const QString &text, int exitCode)
{
    if (!m_json)
        return;
    JsonLine record;
    if (m_target)
        record.add(QStringLiteral("target"), m_target->label);
    write(false, record.add(QStringLiteral("error"), text).add(QStringLiteral("exit"), exitCode).text() + '\n');
}

void Output::note(const QString &text)
{
    endProgress();
    print(true, "zudured-cli: " + (prefix() + text).toLocal8Bit() + '\n');
}

// Returns to the line start, writes the text and clears what is left of a longer earlier one, so
// successive calls reuse one terminal line.
void Output::progress(const QString &text)
{
    if (!m_terminal)
        return;
    std::fprintf(stderr, "\r%s\033[K", (prefix() + text).toLocal8Bit().constData());
    std::fflush(stderr);
    m_progressShown = true;
}

void Output::endProgress()
{
    if (!m_progressShown)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_progressShown = false;
}
