#include "FuzzTargets.h"

#include "settings/IniFile.h"
#include "settings/ZavError.h"
#include "image/ParamFile.h"
#include "link/FrameCodec.h"
#include "link/Transport.h"

#include "LineProtocol.h"
#include "RequestFramer.h"
#include "ZavDevice.h"
#include "ZavWire.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace fuzz {

namespace {

[[noreturn]] void violated(const char *target, const char *rule)
{
    std::fprintf(stderr, "fuzz target %s: broken rule: %s\n", target, rule);
    std::abort();
}

#define FUZZ_CHECK(target, cond)                                                                                       \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            violated(target, #cond);                                                                                   \
    } while (0)

// The frame as the transport leaves it: `size` bytes from the start, the
// rest of the buffer holding `fill`.
FrameBuffer frameFrom(const uint8_t *data, size_t size, uint8_t fill)
{
    FrameBuffer frame;
    frame.fill(fill);
    std::copy_n(data, std::min(size, frame.size()), frame.begin());
    return frame;
}

// Bytes 0..3 choose the expected address, command, index and the
// check-index flag; the rest is the received frame.
void shortReply(const uint8_t *data, size_t size)
{
    if (size < 4)
        return;
    const uint8_t address = data[0];
    const uint8_t command = data[1];
    const uint8_t index = data[2];
    const bool checkIndex = data[3] & 1;
    const FrameBuffer frame = frameFrom(data + 4, size - 4, 0x00);
    uint16_t value = 0;
    const int status = ParseShortReply(frame, value, address, command, index, checkIndex);
    FUZZ_CHECK("short_reply", status >= FrameAccepted && status <= FrameNoStx && status != FrameBadPage);

    // A reply is 13 bytes: what lies behind them never changes the verdict.
    const FrameBuffer other = frameFrom(frame.data(), kShortReplyLength, 0xFF);
    uint16_t otherValue = 0;
    FUZZ_CHECK("short_reply", ParseShortReply(other, otherValue, address, command, index, checkIndex) == status);
    if (status == FrameAccepted || status == FrameBadChecksum || status == FrameNoEtx)
        FUZZ_CHECK("short_reply", otherValue == value);
    if (status != FrameAccepted)
        return;

    FUZZ_CHECK("short_reply", frame[0] == STX && frame[1] == address && frame[12] == ETX);
    FUZZ_CHECK("short_reply", DecodeByte(&frame[2]) == command);
    const uint8_t echoedIndex = DecodeByte(&frame[4]);
    FUZZ_CHECK("short_reply", !checkIndex || echoedIndex == index);
    FUZZ_CHECK("short_reply", value == ((DecodeByte(&frame[6]) << 8) | DecodeByte(&frame[8])));
    // The same fields in their plain spelling are accepted alike.
    FrameBuffer plain{};
    BuildShortRequest(plain, address, command, echoedIndex, value, true);
    plain[0] = STX;
    plain[12] = ETX;
    uint16_t plainValue = 0;
    FUZZ_CHECK("short_reply", ParseShortReply(plain, plainValue, address, command, index, checkIndex) == FrameAccepted);
    FUZZ_CHECK("short_reply", plainValue == value);
}

// Bytes 0..2 choose the expected address, command and the with-data flag;
// the rest is the received frame.
void blockReply(const uint8_t *data, size_t size)
{
    if (size < 3)
        return;
    const uint8_t address = data[0];
    const uint8_t command = data[1];
    const bool withData = data[2] & 1;
    const int length = withData ? kBlockDataReplyLength : kShortRequestLength;
    const FrameBuffer frame = frameFrom(data + 3, size - 3, 0x00);
    BlockBuffer block;
    block.fill(0xA5);
    uint8_t page = 0xEE;
    const int status = ParseBlockReply(frame, block, page, address, command, withData);
    FUZZ_CHECK("block_reply", status >= FrameAccepted && status <= FrameNoStx);

    const FrameBuffer other = frameFrom(frame.data(), size_t(length), 0xFF);
    BlockBuffer otherBlock;
    otherBlock.fill(0xA5);
    uint8_t otherPage = 0xEE;
    FUZZ_CHECK("block_reply", ParseBlockReply(other, otherBlock, otherPage, address, command, withData) == status);
    FUZZ_CHECK("block_reply", otherPage == page && otherBlock == block);
    if (status == FrameBadPage)
        FUZZ_CHECK("block_reply", page >= kPageCount);
    if (status != FrameAccepted)
        return;

    FUZZ_CHECK("block_reply", page < kPageCount && page == DecodeByte(&frame[4]) >> 1);
    FUZZ_CHECK("block_reply", frame[0] == STX && frame[1] == address && frame[size_t(length) - 1] == ETX);
    uint8_t sum = uint8_t(command ^ DecodeByte(&frame[4]));
    if (withData) {
        for (int i = 0; i < kBlockSize; ++i) {
            FUZZ_CHECK("block_reply", block[size_t(i)] == DecodeByte(&frame[size_t(6 + 2 * i)]));
            sum ^= block[size_t(i)];
        }
    }
    FUZZ_CHECK("block_reply", sum == DecodeByte(&frame[size_t(length) - 3]));
}

// In memory where the system offers it: saving a settings file syncs it to disk.
QString scratchPath(const char *name)
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/zudured-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/zudured-fuzz-XXXXXX"));
    return dir.filePath(QLatin1String(name));
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// The input is a settings file. Every value found reads the same as string
// and as integer, and survives being written to another file and read back.
void iniFile(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    const QString path = scratchPath("input.ini");
    const QString copyPath = scratchPath("copy.ini");
    if (!writeFile(path, text))
        std::abort();
    QFile::remove(copyPath);

    const TIniFile ini(path);
    // The section and key names the text offers, paired as the reader pairs them.
    std::vector<std::pair<QString, QString>> names;
    QString section;
    bool inSection = false;
    const QStringList lines =
        QString::fromUtf8(text).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            inSection = true;
        } else if (inSection && line.indexOf(QLatin1Char('=')) > 0 && names.size() < 256) {
            names.emplace_back(section, line.left(line.indexOf(QLatin1Char('='))).trimmed());
        }
    }

    TIniFile copy(copyPath);
    for (const auto &[s, k] : names) {
        if (!ini.ValueExists(s, k))
            continue;
        FUZZ_CHECK("inifile", ini.SectionExists(s));
        const QString value = ini.ReadString(s, k, QString());
        FUZZ_CHECK("inifile", value.size() <= 2047);
        if (value.size() < 2047) {
            int parsed = 0;
            const int fallback = 0x5A5A5A5A;
            const int expected = TIniFile::parseInteger(value, parsed) ? parsed : fallback;
            FUZZ_CHECK("inifile", ini.ReadInteger(s, k, fallback) == expected);
        }
        copy.WriteString(s, k, value);
    }
    copy.UpdateFile();
    const TIniFile back(copyPath);
    for (const auto &[s, k] : names)
        if (ini.ValueExists(s, k))
            FUZZ_CHECK("inifile", back.ReadString(s, k, QString()) == ini.ReadString(s, k, QString()));
}

// The input is a parameter file. Each parameter is what the settings
// reader makes of its entry, and a file written from them reads back the
// same.
void paramFile(const uint8_t *data, size_t size)
{
    const QString path = scratchPath("input.val");
    const QString copyPath = scratchPath("copy.val");
    if (!writeFile(path, QByteArray(reinterpret_cast<const char *>(data), int(size))))
        std::abort();
    QFile::remove(copyPath);

    const TIniFile ini(path);
    const char *const keys[] = {"ID", "Version", "Revision", "SpeedBright", "SpeedScroll",
                                "MaxBright", "DelayTX", "TimeOutRX", "SendCR"};
    // A file is refused when it has none of the keys, or when a key it has
    // holds no number from 0 to 255; every other file loads, a missing key
    // as 0.
    bool anyKey = false;
    bool allBytes = true;
    for (const char *key : keys) {
        if (!ini.ValueExists(QStringLiteral("Params"), QLatin1String(key)))
            continue;
        anyKey = true;
        int value = 0;
        const QString text = ini.ReadString(QStringLiteral("Params"), QLatin1String(key), {});
        allBytes = allBytes && TIniFile::parseInteger(text, value) && value >= 0 && value <= 255;
    }
    ParamValues values{};
    try {
        values = ReadParamFile(path);
    } catch (const ZavError &) {
        FUZZ_CHECK("paramfile", !anyKey || !allBytes);
        return;
    }
    FUZZ_CHECK("paramfile", anyKey && allBytes);
    for (size_t i = 0; i < values.size(); ++i)
        FUZZ_CHECK("paramfile",
                   values[i] == uint8_t(ini.ReadInteger(QStringLiteral("Params"), QLatin1String(keys[i]), 0)));
    WriteParamFile(copyPath, values);
    FUZZ_CHECK("paramfile", ReadParamFile(copyPath) == values);
}

// The input is the byte stream the simulator reads. Every reply it gives is
// a reply the tool accepts for that request.
void simRequest(const uint8_t *data, size_t size)
{
    // A fresh display for every input, copied: making one takes long.
    static const zavsim::ZavDevice factory = [] {
        zavsim::ZavDevice d;
        d.setTimeSource([] { return int64_t(0); });
        return d;
    }();
    zavsim::ZavDevice device = factory;
    zavsim::RequestFramer framer;
    for (size_t i = 0; i < size; ++i) {
        if (!framer.push(data[i]))
            continue;
        const QByteArray request = framer.take();
        FUZZ_CHECK("sim_request", request.size() >= 2 && request.size() <= zavsim::BlockWriteRequestLength);
        FUZZ_CHECK("sim_request", uint8_t(request.front()) == SOH && uint8_t(request.back()) == EOT);
        const QByteArray reply = device.handleRequest(request);
        if (reply.isEmpty())
            continue;
        FUZZ_CHECK("sim_request", reply.size() == zavsim::ShortReplyLength || reply.size() == zavsim::BlockReplyLength);
        FUZZ_CHECK("sim_request", uint8_t(reply.back()) == zavsim::ReplyTrailer);

        FrameBuffer frame{};
        std::memcpy(frame.data(), reply.constData(), size_t(reply.size()));
        const uint8_t address = device.addressByte();
        const uint8_t command = zavsim::getByte(request, 2);
        const uint8_t index = zavsim::getByte(request, 4);
        if (reply.size() == zavsim::BlockReplyLength) {
            BlockBuffer block{};
            uint8_t page = 0;
            FUZZ_CHECK("sim_request", ParseBlockReply(frame, block, page, address, command, true) == FrameAccepted);
            FUZZ_CHECK("sim_request", page == index >> 1);
            FUZZ_CHECK("sim_request",
                       std::memcmp(block.data(), device.flash().constData() + index * kBlockSize, kBlockSize) == 0);
        } else {
            uint16_t value = 0;
            FUZZ_CHECK("sim_request", ParseShortReply(frame, value, address, command, index, true) == FrameAccepted);
        }
    }
}

// The input is one reply line of the comm server (without its CR LF), as
// ReceiveFrame hands it on. The records are walked as ReceiveFrame walks
// them; the count fits the frame and is the last record's answer.
void serverReply(const uint8_t *data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char *>(data), int(size));
    FrameBuffer frame;
    frame.fill(0xA5);
    const int count = ServerReplyToFrame(line, frame);
    FUZZ_CHECK("server_reply", count >= 0 && count <= kFrameBufSize);

    // The same walk by hand: every record found moves the position forward.
    int position = 1;
    int expected = 0;
    QByteArray body;
    QByteArray answer;
    while (line.size() > position) {
        const int before = position;
        const bool found = ParseServerReply(line, body, answer, position);
        FUZZ_CHECK("server_reply", !found || position > before);
        if (!found || answer == "TimeOut") {
            expected = 0;
            break;
        }
        FUZZ_CHECK("server_reply", !body.isEmpty() && line.contains("BODY=" + body + "END"));
        FUZZ_CHECK("server_reply", !answer.isEmpty() || line.contains("ERROR="));
        expected = std::min<int>(answer.size(), kFrameBufSize);
    }
    FUZZ_CHECK("server_reply", count == expected);
    if (count > 0)
        FUZZ_CHECK("server_reply", std::memcmp(frame.data(), answer.constData(), size_t(count)) == 0);
}

// One answer line of the comm server: ends with its own CR LF and holds no
// other LF, so the client reads it as one line.
bool oneLine(const QByteArray &answer)
{
    return answer.endsWith("\r\n") && answer.count('\n') == 1;
}

// The input is what a client sends the comm server, arriving in pieces of
// the size byte 0 chooses. Each line is handled as the server handles it:
// a login line first, then request lines.
void commServerLine(const uint8_t *data, size_t size)
{
    if (size < 1)
        return;
    const int piece = data[0] % 64 + 1;
    QByteArray buffer;
    bool loggedIn = false;
    for (size_t at = 1; at < size; at += size_t(piece)) {
        buffer.append(reinterpret_cast<const char *>(data + at), int(std::min(size - at, size_t(piece))));
        for (;;) {
            const int before = buffer.size();
            QByteArray line;
            const lineprotocol::LineTake take = lineprotocol::takeLine(buffer, line);
            if (take == lineprotocol::LineTake::TooLong) {
                FUZZ_CHECK("commserver_line", buffer.size() > lineprotocol::MaxLineLength);
                return;  // the server drops the client
            }
            if (take == lineprotocol::LineTake::Incomplete) {
                FUZZ_CHECK("commserver_line", !buffer.contains('\n') && buffer.size() == before);
                break;
            }
            FUZZ_CHECK("commserver_line", !line.contains('\n') && line.size() <= lineprotocol::MaxLineLength);
            const int taken = before - buffer.size();
            FUZZ_CHECK("commserver_line", taken == line.size() + 1 || taken == line.size() + 2);
            if (!loggedIn || line.startsWith("USER=")) {
                lineprotocol::Login login;
                QString error;
                if (line.startsWith("USER=") && lineprotocol::parseLogin(line, 1000, login, error)) {
                    FUZZ_CHECK("commserver_line", login.line.baud > 0 && login.attempts >= 1);
                    FUZZ_CHECK("commserver_line", login.line.dataBits >= 5 && login.line.dataBits <= 8);
                    FUZZ_CHECK("commserver_line", login.line.stopBits == 1 || login.line.stopBits == 2);
                    FUZZ_CHECK("commserver_line", login.timeoutMs >= 0 && login.timeoutMs <= 65535);
                    FUZZ_CHECK("commserver_line", oneLine(lineprotocol::loginAccepted(login)));
                    loggedIn = true;
                } else {
                    FUZZ_CHECK("commserver_line", oneLine(lineprotocol::loginRefused(error)));
                    return;  // the server drops the client
                }
                continue;
            }
            QByteArray frame;
            if (!lineprotocol::parseRequest(line, frame)) {
                FUZZ_CHECK("commserver_line", oneLine(lineprotocol::errorLine(QByteArray(), "format")));
                continue;
            }
            FUZZ_CHECK("commserver_line", line.startsWith("BODY=" + frame + "END"));
            const QByteArray timeOut = lineprotocol::errorLine(frame, "TimeOut");
            const QByteArray reply = "\x02\xe1" + frame.right(11) + "\x03\r";
            const QByteArray answer = lineprotocol::answerLine(frame, reply);
            FUZZ_CHECK("commserver_line", oneLine(timeOut) && oneLine(answer));
            // The tool reads back what the server answered, for any frame
            // that cannot be mistaken for the line's own words.
            if (!frame.contains("END") && !frame.contains("BODY=") && !reply.contains("END")) {
                FrameBuffer got{};
                FUZZ_CHECK("commserver_line", ServerReplyToFrame(timeOut.chopped(2), got) == 0);
                FUZZ_CHECK("commserver_line", ServerReplyToFrame(answer.chopped(2), got) == reply.size());
                FUZZ_CHECK("commserver_line", std::memcmp(got.data(), reply.constData(), size_t(reply.size())) == 0);
            }
        }
    }
}

} // namespace

const std::vector<Target> &targets()
{
    static const std::vector<Target> all = {
        {"short_reply", shortReply},
        {"block_reply", blockReply},
        {"inifile", iniFile},
        {"paramfile", paramFile},
        {"server_reply", serverReply},
        {"sim_request", simRequest},
        {"commserver_line", commServerLine},
    };
    return all;
}

const Target *findTarget(const char *name)
{
    for (const Target &t : targets())
        if (std::strcmp(t.name, name) == 0)
            return &t;
    return nullptr;
}

} // namespace fuzz
