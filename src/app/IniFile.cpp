/*
 * Keeps an INI file in memory as ordered sections of key and value text, read once when the object
 * is built. Lookups scan those lists and ignore case; integers and booleans are parsed from the
 * stored text at each read, with the caller's default for what is missing or unparsable. Writes
 * change only memory and set m_dirty, so nothing reaches the disk until UpdateFile is called.
 */
#include "app/IniFile.h"

#include "app/ZavError.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {
// Applied only when reading: a longer value stays whole in memory and is written back whole.
constexpr int kMaxStringLength = 2047;

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

TIniFile::TIniFile(const QString &fileName)
    : m_fileName(fileName)
{
    load();
}

void TIniFile::load()
{
    QFile file(m_fileName);
    // A file that cannot be opened leaves the object empty, so every read then yields its default.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    Section *current = nullptr;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Blank lines and comments are not stored, so a rewrite by UpdateFile drops them.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // A section header that comes up again adds its keys to the first section of that
            // name.
            current = findSection(name);
            if (!current) {
                m_sections.push_back({name, {}});
                current = &m_sections.back();
            }
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips keys ahead of the first section, lines without '=' and lines with an empty key,
        // such as "=5".
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        bool known = false;
        for (const Entry &e : current->entries)
            known = known || sameName(e.key, key);
        if (!known) // the first of two equal keys wins, as the reader sees it
            current->entries.push_back({key, line.mid(eq + 1).trimmed()});
    }
}

const TIniFile::Section *TIniFile::findSection(const QString &name) const
{
    for (const Section &s : m_sections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

TIniFile::Section *TIniFile::findSection(const QString &name)
{
    return const_cast<Section *>(static_cast<const TIniFile *>(this)->findSection(name));
}

const TIniFile::Entry *TIniFile::findEntry(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    for (const Entry &e : s->entries)
        if (sameName(e.key, key))
            return &e;
    return nullptr;
}

bool TIniFile::SectionExists(const QString &section) const
{
    const Section *s = findSection(section);
    // A bare header counts as absent, in line with UpdateFile, which writes no section without
    // entries.
    return s && !s->entries.empty();
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    return findEntry(section, key) != nullptr;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Entry *e = findEntry(section, key);
    return e ? e->value.left(kMaxStringLength) : defaultValue;
}

// Takes leading blanks, one sign, then decimal digits or hexadecimal ones after $ or 0x: "-0x10"
// gives -16. On failure value is left untouched.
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
    // Checked by hand because toLongLong accepts a sign of its own, which would let "--5" through.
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
    // The 64-bit magnitude lets "-2147483648" pass, while "2147483648" is refused.
    const qlonglong signedValue = negative ? -magnitude : magnitude;
    if (signedValue < INT32_MIN || signedValue > INT32_MAX)
        return false;
    value = int(signedValue);
    return true;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const Entry *e = findEntry(section, key);
    int value = 0;
    return e && parseInteger(e->value, value) ? value : defaultValue;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any nonzero number is true; text such as "yes" is no integer and gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    Section *s = findSection(section);
    if (!s) {
        m_sections.push_back({section, {}});
        s = &m_sections.back();
    }
    // Set even when the new value equals the old one.
    m_dirty = true;
    for (Entry &e : s->entries) {
        if (sameName(e.key, key)) {
            // The key keeps the spelling it was first stored with.
            e.value = value;
            return;
        }
    }
    s->entries.push_back({key, value});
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
    QByteArray text;
    for (const Section &s : m_sections) {
        if (s.entries.empty())
            continue;
        if (!text.isEmpty())
            text += '\n';
        text += '[' + s.name.toUtf8() + "]\n";
        for (const Entry &e : s.entries)
            text += e.key.toUtf8() + '=' + e.value.toUtf8() + '\n';
    }
    // QSaveFile replaces the old file only on commit, so a failed write leaves the previous
    // settings in place.
    QSaveFile file(m_fileName);
    // Unbuffered: a buffered QSaveFile loses a short write (full disk, size
    // limit) and still commits the truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(text) != text.size() || !file.commit())
        throw ZavError(QStringLiteral("Unable to write to %1: %2").arg(m_fileName, file.errorString()));
    // Not reached when the write throws, so the changes stay pending and a later call tries again.
    m_dirty = false;
}
