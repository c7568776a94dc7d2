/*
 * Keeps an INI file in memory as chunks of lines, one chunk per section header plus a leading one,
 * with a hash index from folded section and key names to line positions. Loading decodes the bytes
 * and parses them into both structures; reads go through the index, and writes change the lines
 * and the index together. UpdateFile joins the lines again and replaces the file, but only after a
 * write has marked the object dirty. Positions are stored as chunk and line numbers, so code that
 * inserts lines must not move an indexed entry.
 */
#include "settings/IniFile.h"

#include "settings/InPlaceFile.h"
#include "settings/RegularFile.h"
#include "settings/ZavError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {
constexpr int kMaxStringLength = 2047;
const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// Section and key names must pass through here both when stored in the index and when looked up,
// or they would not match.
QString folded(const QString &name)
{
    return name.toCaseFolded();
}

bool isSectionHeader(const QString &trimmed)
{
    return trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'));
}

bool fitsLatin1(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}
} // namespace

TIniFile::TIniFile(const QString &fileName)
    : m_fileName(fileName)
{
    // The leading chunk exists even for an empty or missing file, so m_chunks.back() is valid from
    // here on.
    m_chunks.emplace_back();
    load();
}

void TIniFile::load()
{
    appfiles::requireRegularFile(m_fileName);
    QFile file(m_fileName);
    // A missing file is no error: the object starts empty, and UpdateFile can create the file.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw ZavError(QStringLiteral("Cannot open file %1. %2").arg(m_fileName, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ZavError(QStringLiteral("Cannot read file %1. %2").arg(m_fileName, file.errorString()));

    m_bom = bytes.startsWith(kUtf8Bom);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(m_bom ? bytes.mid(kUtf8Bom.size()) : bytes);
    if (utf8.hasError()) {
        // Not UTF-8: an older file written in the 8-bit code page.
        m_latin1 = true;
        // The Latin-1 text is made from all the bytes, including a leading mark if there was one,
        // so the mark must not be added again on writing.
        m_bom = false;
        text = QString::fromLatin1(bytes);
    }
    parse(text);
}

// Splits the text into lines and files each one in the current chunk. Entry lines are indexed too;
// other lines are kept only as text, so they can be written back.
void TIniFile::parse(const QString &text)
{
    bool lineEndSeen = false;
    Section *section = nullptr;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        // One line up to LF, CR LF or CR.
        qsizetype end = start;
        while (end < size && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        qsizetype next = end;
        if (end < size) {
            // For "a\r\nb" the line ends at 1 and the next starts at 3; a lone CR or LF advances
            // by one.
            const bool crlf = text[end] == QLatin1Char('\r') && end + 1 < size && text[end + 1] == QLatin1Char('\n');
            next = end + (crlf ? 2 : 1);
            // The first line end found is the one UpdateFile puts after every line; a text without
            // any keeps the LF default.
            if (!lineEndSeen) {
                m_lineEnd = text.mid(end, next - end);
                lineEndSeen = true;
            }
        }
        Line line;
        line.text = text.mid(start, end - start);
        start = next;

        const QString trimmed = line.text.trimmed();
        if (isSectionHeader(trimmed)) {
            const QString name = folded(trimmed.mid(1, trimmed.size() - 2).trimmed());
            // A repeated header also opens its own chunk, but its keys join the first section's
            // record, whose chunk number stays that of the first header.
            m_chunks.emplace_back();
            auto found = m_sections.find(name);
            if (found == m_sections.end())
                found = m_sections.insert(name, Section{int(m_chunks.size()) - 1, {}});
            // This pointer into the hash holds only until the next insert into m_sections, which
            // happens just above and is followed by setting it again.
            section = &found.value();
            m_chunks.back().lines.push_back(std::move(line));
            continue;
        }
        Chunk &chunk = m_chunks.back();
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        // Lines before the first header are never entries, nor are lines with nothing before the
        // "=". Only the first "=" splits, so "a=b=c" gives key "a" and value "b=c".
        if (section && eq > 0) {
            line.entry = true;
            line.key = trimmed.left(eq).trimmed();
            line.value = trimmed.mid(eq + 1).trimmed();
            const int at = int(chunk.lines.size());
            const QString name = folded(line.key);
            if (!section->keys.contains(name))     // the first one wins
                section->keys.insert(name, {int(m_chunks.size()) - 1, at});
            // Moves on for a repeated key as well, so a new key is inserted below it and no
            // indexed line shifts.
            chunk.lastEntry = at;
        }
        chunk.lines.push_back(std::move(line));
    }
}

// The pointer leads into a chunk's line vector, so it must not be kept across a WriteString that
// inserts lines.
const TIniFile::Line *TIniFile::findEntry(const QString &section, const QString &key) const
{
    const auto s = m_sections.constFind(folded(section));
    if (s == m_sections.constEnd())
        return nullptr;
    const auto k = s->keys.constFind(folded(key));
    if (k == s->keys.constEnd())
        return nullptr;
    return &m_chunks[size_t(k->first)].lines[size_t(k->second)];
}

bool TIniFile::SectionExists(const QString &section) const
{
    const auto s = m_sections.constFind(folded(section));
    // A section with a header but no keys counts as absent here, although WriteString still finds
    // it and adds to it.
    return s != m_sections.constEnd() && !s->keys.isEmpty();
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    return findEntry(section, key) != nullptr;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Line *e = findEntry(section, key);
    // The limit applies to stored values on reading; the default is returned uncut, and
    // WriteString stores longer text whole.
    return e ? e->value.left(kMaxStringLength) : defaultValue;
}

// Accepts leading blanks, one sign, then decimal or prefixed hexadecimal digits, so "-$10" gives
// -16. Trailing blanks are refused. The value is set only on success.
bool TIniFile::parseInteger(const QString &text, int &value)
{
    QString t = text;
    while (!t.isEmpty() && t.front().isSpace())
        t.remove(0, 1);
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.front() == QLatin1Char('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.size() > 2 && (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X")))) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return false;
    // Checking every character first keeps toLongLong from accepting a second sign, as in "--5".
    for (const QChar c : t) {
        const bool digit = base == 10 ? c.isDigit() && c.unicode() < 128
                                      : QStringLiteral("0123456789abcdefABCDEF").contains(c);
        if (!digit)
            return false;
    }
    bool ok = false;
    const qlonglong magnitude = t.toLongLong(&ok, base);
    if (!ok)
        return false;
    if (base == 16 && !negative && magnitude <= 0xFFFFFFFFLL) {
        // hexadecimal text names a 32-bit pattern: $FFFFFFFF is -1
        value = int(uint32_t(magnitude));
        return true;
    }
    // Worked out in 64 bits, so -2147483648 passes while 2147483648 and $100000000 are refused
    // rather than wrapped.
    const qlonglong signedValue = negative ? -magnitude : magnitude;
    if (signedValue < INT32_MIN || signedValue > INT32_MAX)
        return false;
    value = int(signedValue);
    return true;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const Line *e = findEntry(section, key);
    int value = 0;
    // A missing key and text that is no number both give the default.
    return e && parseInteger(e->value, value) ? value : defaultValue;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any number but 0 is true; a word such as "true" is no number and gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

// Changes an existing entry in its place, or adds the key, and the section if needed. The change
// stays in memory until UpdateFile.
void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    m_dirty = true;
    const QString sectionName = folded(section);
    auto s = m_sections.find(sectionName);
    if (s != m_sections.end()) {
        const auto k = s->keys.constFind(folded(key));
        if (k != s->keys.constEnd()) {
            Line &line = m_chunks[size_t(k->first)].lines[size_t(k->second)];
            line.value = value;
            // The text is what gets written to disk, so it is rebuilt along with the value; the
            // key keeps the spelling it had in the file.
            line.text = line.key + QLatin1Char('=') + value;
            return;
        }
    } else {
        // A new section goes at the end, after a blank line.
        const std::vector<Line> &last = m_chunks.back().lines;
        if (!last.empty() && !last.back().text.trimmed().isEmpty())
            m_chunks.back().lines.push_back(Line{});
        m_chunks.emplace_back();
        m_chunks.back().lines.push_back(Line{QLatin1Char('[') + section + QLatin1Char(']'), {}, {}, false});
        s = m_sections.insert(sectionName, Section{int(m_chunks.size()) - 1, {}});
    }
    // A new key goes after the last entry of the section's first chunk,
    // before the blank lines and comments that close it; only lines that are
    // no entries move, so the key index stays valid.
    Chunk &chunk = m_chunks[size_t(s->chunk)];
    const int at = chunk.lastEntry >= 0 ? chunk.lastEntry + 1 : 1;
    chunk.lines.insert(chunk.lines.begin() + at, Line{key + QLatin1Char('=') + value, key, value, true});
    chunk.lastEntry = at;
    s->keys.insert(folded(key), {s->chunk, at});
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::UpdateFile()
{
    if (!m_dirty)
        return;
    // Checked again, since the path may have come to name something else after loading.
    appfiles::requireRegularFile(m_fileName);
    QString text;
    for (const Chunk &chunk : m_chunks)
        for (const Line &line : chunk.lines)
            text += line.text + m_lineEnd;
    // Back in the encoding the file was read in; a Latin-1 file that now
    // holds a character beyond Latin-1 can only be kept whole as UTF-8.
    const QByteArray bytes = m_latin1 && fitsLatin1(text) ? text.toLatin1()
                                                          : (m_bom ? kUtf8Bom : QByteArray()) + text.toUtf8();
    QSaveFile file(m_fileName);
    // Unbuffered: a buffered QSaveFile loses a short write (full disk, size
    // limit) and still commits the truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // The folder refuses the temporary file (no write permission): a
        // file that may itself be written is rewritten in place.
        QString why;
        // The in-place way opens without creating, so it is tried only for a file that exists;
        // otherwise QSaveFile's own error is reported.
        if (!QFileInfo::exists(m_fileName) || !appfiles::rewriteInPlace(m_fileName, bytes, why))
            throw ZavError(
                QStringLiteral("Unable to write to %1: %2").arg(m_fileName, why.isEmpty() ? file.errorString() : why));
    } else if (file.write(bytes) != bytes.size() || !file.commit()) {
        throw ZavError(QStringLiteral("Unable to write to %1: %2").arg(m_fileName, file.errorString()));
    }
    // Reached only after success: a throw leaves the changes marked, so a later call tries again.
    m_dirty = false;
}
