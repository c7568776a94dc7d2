#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// INI reader and writer. Sections and keys are found without regard to
// letter case; integers may be written as 0x.. or $.. hexadecimal; a value
// that is not a number yields the caller's default; Booleans are written
// as 1 and 0; strings read back at most 2047 characters.
//
// Lines may end in LF, CR LF or CR. The text is read as UTF-8, or as
// Latin-1 when it is not valid UTF-8, and written back in the encoding and
// with the line ends it was read in; lines the reader does not change
// (comments, foreign keys, blank lines) are written back as they stood.
// Lookups go through hash indexes, so reading and writing stay linear in
// the size of the file.
//
// Changes are kept in memory until UpdateFile(), which replaces the file
// through a temporary file beside it, so a crash or a full disk never
// leaves a truncated file. Where the folder refuses that temporary file
// (no write permission), a file that may itself be written is rewritten in
// place, with room reserved first (appfiles::rewriteInPlace). A failed
// write throws ZavError naming the file, as does a path that names
// something other than a regular file.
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
    // One line of the file; an entry when it holds key=value in a section.
    struct Line {
        QString text;
        QString key;
        QString value;
        bool entry = false;
    };
    // The lines from one section header up to the next (the first chunk
    // holds what comes before any header and has no header of its own).
    struct Chunk {
        std::vector<Line> lines;
        int lastEntry = -1;
    };
    // A section as the reader sees it: its first chunk, where new keys go,
    // and where each of its keys stands (chunk, line); the first of two
    // equal keys wins, also across repeated headers.
    struct Section {
        int chunk = 0;
        QHash<QString, std::pair<int, int>> keys;
    };

    const Line *findEntry(const QString &section, const QString &key) const;
    void load();
    void parse(const QString &text);

    QString m_fileName;
    std::vector<Chunk> m_chunks;
    QHash<QString, Section> m_sections;     // by case-folded name
    QString m_lineEnd = QStringLiteral("\n");
    bool m_latin1 = false;
    bool m_bom = false;
    bool m_dirty = false;
};
