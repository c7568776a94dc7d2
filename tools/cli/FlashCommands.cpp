/*
 * Builds and runs the commands that read, write and compare flash pages of a display. The two
 * factory functions at the end check verb, options and words, settle the page range and load input
 * files, so a usage error or a file of the wrong size ends the call before a command object
 * exists. A run then walks the range with an index from 0: the display page is the range's first
 * page plus the index, while the file offset is the index times the page size. A single page is a
 * range of one, which lets the page and image commands share the same classes. Trouble leaves a
 * run as a CliError, but differing pages in a comparison are an ordinary return value.
 */
#include "Commands.h"

#include "Invocation.h"
#include "Output.h"
#include "TargetDevice.h"
#include "TargetSetup.h"

#include "image/PageCompare.h"

#include <cstring>

namespace {
// Bounds the page numbers typed by the user. The --pages error text spells out 31 by hand, so it
// has to follow a change made here.
constexpr int kPages = 32;

// Both ends are included, hence the + 1 in count(): 4-7 is four pages. The default is the whole
// flash, and first <= last has to hold, because count() and bytes() size the loops and the file
// checks.
struct PageRange {
    int first = 0;
    int last = kPages - 1;
    int count() const { return last - first + 1; }
    int bytes() const { return count() * kPageSize; }
};

// "A-B" or "A", pages 0 to 31.
PageRange parsePages(const Invocation &inv)
{
    PageRange range;
    if (!inv.hasOption(QStringLiteral("pages")))
        return range;
    const QString text = inv.option(QStringLiteral("pages"));
    // A leading minus gives an empty first part, so "-5" fails in toInt instead of being read as a
    // negative page.
    const QStringList parts = text.split(QLatin1Char('-'));
    bool ok = parts.size() <= 2;
    const int first = parts.value(0).toInt(&ok) ;
    bool okLast = true;
    // A lone number is both ends: "7" gives 7-7, while "4-7" gives 4 and 7.
    const int last = parts.size() == 2 ? parts.at(1).toInt(&okLast) : first;
    if (parts.size() > 2 || !ok || !okLast || first < 0 || last >= kPages || first > last)
        usageError(QStringLiteral("--pages wants A-B with 0 <= A <= B <= 31, not \"%1\"").arg(text));
    range.first = first;
    range.last = last;
    return range;
}

// The file must hold the range exactly, so that no page is half written
// and no byte of the file is left over unnoticed.
QByteArray rangeFile(const QString &path, const PageRange &range)
{
    const QByteArray bytes = cli::readFile(cli::readableFile(path));
    if (bytes.size() != range.bytes())
        throw CliError(ExitCode::FileError, QStringLiteral("%1 holds %2 bytes, pages %3-%4 need %5")
                                                .arg(path)
                                                .arg(bytes.size())
                                                .arg(range.first)
                                                .arg(range.last)
                                                .arg(range.bytes()));
    return bytes;
}

// Copies one page out of a file's bytes. The index counts from the start of the range, not from
// page 0 of the flash: for range 4-7, index 2 is the file's third page and belongs to display page
// 6. Nothing is bounds-checked here; callers pass bytes that went through rangeFile() and an index
// below range.count().
PageBuffer pageOf(const QByteArray &bytes, int index)
{
    PageBuffer page{};
    std::memcpy(page.data(), bytes.constData() + index * kPageSize, kPageSize);
    return page;
}

// Takes the index in the range and shows both numberings: range 4-7 with index 2 gives "reading
// page 6 (3 of 4)".
QString progressText(const char *verb, int done, const PageRange &range)
{
    return QStringLiteral("%1 page %2 (%3 of %4)").arg(QLatin1String(verb)).arg(range.first + done).arg(done + 1).arg(range.count());
}

// Reads a range of pages into a file (page read: one page).
class ReadPages : public Command {
public:
    ReadPages(const PageRange &range, const QString &out, bool several) : m_range(range), m_out(out), m_several(several)
    {
        // Raw bytes of several displays on one stream could not be told apart. Refusing in the
        // constructor ends the call before any display is read.
        if (m_out == QLatin1String("-") && several)
            usageError(QStringLiteral("--out - (standard output) takes one target"));
    }
    QString outputBase() const override { return m_out; }
    ExitCode run(TargetDevice &device, const Target &target, Output &out) override
    {
        // The whole range is gathered in memory first, so a page that cannot be read throws before
        // an output file is started.
        QByteArray bytes;
        for (int i = 0; i < m_range.count(); ++i) {
            out.progress(progressText("reading", i, m_range));
            const PageBuffer page = device.readPage(uint8_t(m_range.first + i));
            bytes.append(reinterpret_cast<const char *>(page.data()), kPageSize);
        }
        out.endProgress();
        if (m_out == QLatin1String("-"))
            out.raw(bytes);
        else
            cli::saveFile(cli::outputPath(m_out, target, m_several), bytes);
        return ExitCode::Done;
    }

private:
    PageRange m_range;
    QString m_out;
    bool m_several;
};

// Compare before write: unless forced, every page is read from the display
// first. A page the display holds already is not written again; with a
// base (the file the display's pages were read into before), a page the
// display changed since then stops the command before anything is written.
struct WriteCheck {
    bool force = false;
    // Used only to name the file in the error message.
    QString basePath;
    // Empty means that no --base was given. A given one is never empty, since rangeFile() demands
    // the size of at least one page.
    QByteArray base;
};

// Works in two passes: the first sorts the pages without writing, the second writes. Merging them
// would break the promise that a changed display is left as it was, because earlier pages would be
// written before a later one is found changed.
class WritePages : public Command {
public:
    WritePages(const PageRange &range, const QByteArray &bytes, const WriteCheck &check)
        : m_range(range), m_bytes(bytes), m_check(check)
    {
    }
    ExitCode run(TargetDevice &device, const Target &, Output &out) override
    {
        // The lists count differently: unchanged, changed and written hold display page numbers,
        // toWrite holds indexes into the range. For range 4-7, display page 6 is 6 in unchanged
        // but 2 in toWrite.
        QList<int> unchanged;
        QList<int> toWrite;
        QStringList changed;
        for (int i = 0; i < m_range.count(); ++i) {
            // Without a read there is nothing to compare, so unchanged and changed stay empty and
            // the whole range is written.
            if (m_check.force) {
                toWrite << i;
                continue;
            }
            out.progress(progressText("checking", i, m_range));
            const PageBuffer now = device.readPage(uint8_t(m_range.first + i));
            const PageBuffer wanted = pageOf(m_bytes, i);
            // This comes before the base check, so a page that already holds the wanted bytes does
            // not stop the command, even if it differs from the base.
            if (now == wanted) {
                unchanged << m_range.first + i;
                continue;
            }
            // The base was checked against the same range as the input file, so index i fits both.
            if (!m_check.base.isEmpty()
                && pagecompare::displayChangedSince(pageOf(m_check.base, i).data(), now.data(), wanted.data()))
                changed << QString::number(m_range.first + i);
            // A changed page does not end the loop; going on lets the error name all changed pages
            // at once.
            toWrite << i;
        }
        out.endProgress();
        if (!changed.isEmpty())
            throw CliError(ExitCode::DisplayChanged,
                           QStringLiteral("the display's page %1 changed since %2 was read; nothing was written "
                                          "(--force writes anyway)")
                               .arg(changed.join(QStringLiteral(", ")), m_check.basePath));
        QList<int> written;
        // Progress keeps its place in the full range, so the count jumps over pages left out: with
        // range 4-7 and only page 6 to write, it says "3 of 4".
        for (int i : toWrite) {
            out.progress(progressText("writing", i, m_range));
            writeOnePage(device, m_range.first + i, pageOf(m_bytes, i));
            // Listed only after writePage has returned. If it throws, the report below is not
            // reached and the error line is the result.
            written << m_range.first + i;
        }
        out.endProgress();
        report(out, written, unchanged);
        return ExitCode::Done;
    }

private:
    // A write cut after the first block leaves the display with a new first
    // half and an old second half: the error line names the page.
    static void writeOnePage(TargetDevice &device, int page, const PageBuffer &bytes)
    {
        // Keeps the last count the callback gave, so the handler can tell how far the page got.
        int blocksDone = 0;
        try {
            device.writePage(uint8_t(page), bytes, [&blocksDone](int done, int) { blocksDone = done; });
        } catch (const CliError &error) {
            // Only a count of exactly 1 means a page cut in the middle; other failures pass on
            // with their own text.
            if (blocksDone != 1)
                throw;
            // The original code is kept, so the hint changes the message but not the program's
            // exit code.
            throw CliError(error.code(),
                           error.text()
                               + QStringLiteral(". Page %1 on the display may be half written: write it again.").arg(page));
        }
    }

    // JSON output carries both lists, an empty one as []. Plain text mentions only the skipped
    // pages and prints nothing when there are none.
    static void report(Output &out, const QList<int> &written, const QList<int> &unchanged)
    {
        const auto list = [](const QList<int> &pages) {
            QStringList texts;
            for (int page : pages)
                texts << QString::number(page);
            return texts;
        };
        if (out.json()) {
            const auto array = [&list](const QList<int> &pages) {
                // The numbers are joined into a ready JSON array, such as [4, 6], which is why it
                // goes in through addRaw.
                return '[' + list(pages).join(QStringLiteral(", ")).toLatin1() + ']';
            };
            out.object(JsonLine().addRaw(QStringLiteral("written"), array(written))
                           .addRaw(QStringLiteral("unchanged"), array(unchanged)));
        } else if (!unchanged.isEmpty()) {
            out.line(QStringLiteral("unchanged, not written: page %1").arg(list(unchanged).join(QStringLiteral(", "))));
        }
    }

    PageRange m_range;
    QByteArray m_bytes;
    WriteCheck m_check;
};

// Lists each page whose bytes differ from the file's, with how many differ
// and where the first one lies in the page; exit 1 when any does.
class ComparePages : public Command {
public:
    ComparePages(const PageRange &range, const QByteArray &bytes) : m_range(range), m_bytes(bytes) {}
    ExitCode run(TargetDevice &device, const Target &, Output &out) override
    {
        struct Difference {
            int page, count, first;
        };
        QList<Difference> differences;
        for (int i = 0; i < m_range.count(); ++i) {
            out.progress(progressText("comparing", i, m_range));
            const PageBuffer devicePage = device.readPage(uint8_t(m_range.first + i));
            const PageBuffer filePage = pageOf(m_bytes, i);
            // The offset -1 stands until a byte differs; such an entry is not added to the list,
            // so it is never printed.
            Difference d{m_range.first + i, 0, -1};
            for (int k = 0; k < kPageSize; ++k) {
                if (devicePage[size_t(k)] != filePage[size_t(k)]) {
                    // The count is tested before it goes up, so only the first differing byte sets
                    // the offset.
                    if (d.count++ == 0)
                        d.first = k;
                }
            }
            if (d.count > 0)
                differences.append(d);
        }
        out.endProgress();
        if (out.json()) {
            QByteArray list = "[";
            for (const Difference &d : differences) {
                // The list starts as "[", so a length above 1 means an entry is there and a comma
                // is due.
                if (list.size() > 1)
                    list += ", ";
                list += JsonLine().add(QStringLiteral("page"), d.page).add(QStringLiteral("count"), d.count)
                            .add(QStringLiteral("first"), d.first).text();
            }
            // The closing bracket is added here, which turns an empty list into [].
            out.object(JsonLine().add(QStringLiteral("equal"), differences.isEmpty())
                           .addRaw(QStringLiteral("differences"), list + ']'));
        } else if (differences.isEmpty()) {
            out.line(QStringLiteral("pages %1-%2 equal").arg(m_range.first).arg(m_range.last));
        } else {
            for (const Difference &d : differences)
                out.line(QStringLiteral("page %1: %2 bytes differ, first at offset %3").arg(d.page).arg(d.count).arg(d.first));
        }
        return differences.isEmpty() ? ExitCode::Done : ExitCode::Differences;
    }

private:
    PageRange m_range;
    QByteArray m_bytes;
};

// Gathers what a write checks beforehand. The base file must cover the same range as the input
// file, so that page i means the same display page in both.
WriteCheck writeCheck(const Invocation &inv, const PageRange &range)
{
    WriteCheck check;
    check.force = inv.hasOption(QStringLiteral("force"));
    if (!inv.hasOption(QStringLiteral("base")))
        return check;
    // A base asks for the check that force turns off; this is refused before the base file is
    // read.
    if (check.force)
        usageError(QStringLiteral("--base and --force exclude each other"));
    check.basePath = cli::requiredOption(inv, QStringLiteral("base"));
    check.base = rangeFile(check.basePath, range);
    return check;
}

// Turns the page word into a range of one page. The two names take their page number from the
// settings, so the same word can mean another page under another settings file.
PageRange pageWord(const QString &word, const CliSettings &settings)
{
    PageRange range;
    if (word == QLatin1String("ascii")) {
        range.first = settings.asciiTabPage;
    } else if (word == QLatin1String("strings")) {
        range.first = settings.programPage;
    } else {
        range.first = parseWholeNumber(word, 0, kPages - 1, QStringLiteral("the page"));
    }
    range.last = range.first;
    return range;
}
} // namespace

// With no words the verb is an empty string, matches nothing and ends in the usage error at the
// bottom. usageError() does not return, so no return statement follows it.
std::unique_ptr<Command> makePageCommand(const Invocation &inv, const CliSettings &settings)
{
    const QString verb = inv.words.value(0);
    const bool several = inv.targets.size() > 1;
    if (verb == QLatin1String("read")) {
        cli::allowOptions(inv, {QStringLiteral("out")});
        // Has to come before words.at(1), which needs a second word to exist.
        cli::expectWords(inv, 2, QStringLiteral("page read ascii|strings|N --out FILE"));
        return std::make_unique<ReadPages>(pageWord(inv.words.at(1), settings),
                                           cli::requiredOption(inv, QStringLiteral("out")), several);
    }
    if (verb == QLatin1String("write")) {
        cli::allowOptions(inv, {QStringLiteral("in"), QStringLiteral("base"), QStringLiteral("force")});
        cli::expectWords(inv, 2, QStringLiteral("page write ascii|strings|N --in FILE [--base FILE | --force]"));
        // The range comes first because both the input and the base file are measured against it.
        const PageRange range = pageWord(inv.words.at(1), settings);
        return std::make_unique<WritePages>(range, rangeFile(cli::requiredOption(inv, QStringLiteral("in")), range),
                                            writeCheck(inv, range));
    }
    usageError(QStringLiteral("usage: page read ascii|strings|N --out FILE | page write ascii|strings|N --in FILE"));
}

// Follows the pattern of makePageCommand(), but the range comes from --pages and defaults to the
// whole flash, so verbs take no further word.
std::unique_ptr<Command> makeImageCommand(const Invocation &inv)
{
    const QString verb = inv.words.value(0);
    const bool several = inv.targets.size() > 1;
    if (verb == QLatin1String("read")) {
        cli::allowOptions(inv, {QStringLiteral("pages"), QStringLiteral("out")});
        cli::expectWords(inv, 1, QStringLiteral("image read [--pages A-B] --out FILE"));
        return std::make_unique<ReadPages>(parsePages(inv), cli::requiredOption(inv, QStringLiteral("out")), several);
    }
    if (verb == QLatin1String("write")) {
        cli::allowOptions(inv, {QStringLiteral("pages"), QStringLiteral("in"), QStringLiteral("base"),
                                QStringLiteral("force")});
        cli::expectWords(inv, 1, QStringLiteral("image write [--pages A-B] --in FILE [--base FILE | --force]"));
        const PageRange range = parsePages(inv);
        return std::make_unique<WritePages>(range, rangeFile(cli::requiredOption(inv, QStringLiteral("in")), range),
                                            writeCheck(inv, range));
    }
    if (verb == QLatin1String("compare")) {
        cli::allowOptions(inv, {QStringLiteral("pages"), QStringLiteral("in")});
        cli::expectWords(inv, 1, QStringLiteral("image compare [--pages A-B] --in FILE"));
        // The file must cover exactly the range compared: a full image does not fit --pages 4-7,
        // which needs a file of those four pages.
        const PageRange range = parsePages(inv);
        return std::make_unique<ComparePages>(range, rangeFile(cli::requiredOption(inv, QStringLiteral("in")), range));
    }
    usageError(QStringLiteral("usage: image read|write|compare [--pages A-B] --out/--in FILE"));
}
