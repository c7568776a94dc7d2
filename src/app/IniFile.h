#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// INI reader and writer. Sections and keys are found without regard to
// letter case; integers may be written as 0x.. or $.. hexadecimal; a value
// that is not a number yields the caller's default; Booleans are written
// as 1 and 0; strings read back at most 2047 characters.
//
// Changes are kept in memory until UpdateFile(), which replaces the file
// through a temporary file beside it, so a crash or a full disk never
// leaves a truncated file. A failed write throws ZavError naming the file.
class TIniFile {
public:
    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return m_fileName; }

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    void UpdateFile();

    // Integer text as the settings file reads it; false when it is no number.
    static bool parseInteger(const QString &text, int &value);

private:
    struct Entry { QString key; QString value; };
    struct Section { QString name; std::vector<Entry> entries; };

    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);
    const Entry *findEntry(const QString &section, const QString &key) const;
    void load();

    QString m_fileName;
    std::vector<Section> m_sections;
    bool m_dirty = false;
};
