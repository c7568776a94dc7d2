#include "Output.h"

#include "Invocation.h"

#include <cstdio>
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

Output::Output(bool json, bool severalTargets)
    : m_json(json)
    , m_several(severalTargets)
    , m_terminal(::isatty(STDERR_FILENO) == 1)
{
}

void Output::write(const QByteArray &bytes)
{
    endProgress();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void Output::line(const QString &text)
{
    const QString prefix = m_several && m_target ? m_target->label + QStringLiteral(": ") : QString();
    write((prefix + text).toUtf8() + '\n');
}

void Output::plainLine(const QString &text)
{
    write(text.toUtf8() + '\n');
}

void Output::object(JsonLine object)
{
    if (m_several && m_target)
        object.prepend(QStringLiteral("target"), m_target->label);
    write(object.text() + '\n');
}

void Output::error(const QString &text)
{
    endProgress();
    const QString prefix = m_several && m_target ? m_target->label + QStringLiteral(": ") : QString();
    std::fprintf(stderr, "zudured-cli: %s\n", (prefix + text).toLocal8Bit().constData());
    std::fflush(stderr);
}

void Output::progress(const QString &text)
{
    if (!m_terminal)
        return;
    const QString prefix = m_several && m_target ? m_target->label + QStringLiteral(": ") : QString();
    std::fprintf(stderr, "\r%s\033[K", (prefix + text).toLocal8Bit().constData());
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
