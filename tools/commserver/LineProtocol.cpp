/*
 * Converts between the raw bytes of the text lines and the values they carry, and keeps no state
 * of its own: the receive buffer and the Login belong to the caller. takeLine cuts one line out of
 * the buffer, and parseLogin or parseRequest reads it. replyAnswers compares a reply with its
 * request, and the remaining functions build the text that goes back, ending it with CR LF.
 */
#include "LineProtocol.h"

#include <QList>
#include <QMap>

namespace lineprotocol {

namespace {

const char *const kBaudNames[] = {"110", "300", "600", "1200", "2400", "4800", "9600", "14400",
                                  "19200", "38400", "56000", "57600", "115200", "128000", "256000"};

const char *parityName(char p)
{
    switch (p) {
    case 'E': return "EVEN";
    case 'O': return "ODD";
    case 'M': return "MARK";
    case 'S': return "SPACE";
    default: return "NONE";
    }
}

// Both bounds are allowed values; on false, `out` keeps what it held.
bool toInt(const QByteArray &text, int low, int high, int &out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < low || v > high)
        return false;
    out = v;
    return true;
}

} // namespace

// The fields are checked and stored one after another, so after a false return `login` may hold a
// mix of new and old values.
bool parseLogin(const QByteArray &text, int customBaud, Login &login, QString &error)
{
    QMap<QByteArray, QByteArray> fields;
    for (const QByteArray &token : text.split(' ')) {
        if (token.isEmpty())
            continue;
        const int eq = token.indexOf('=');
        // -1 means there is no '=' and 0 means the key is empty; both are refused.
        if (eq <= 0) {
            error = QStringLiteral("not a KEY=VALUE pair: %1").arg(QString::fromLatin1(token.left(40)));
            return false;
        }
        // A repeated key replaces the earlier value, and only the first '=' splits, so a value may
        // contain more of them.
        fields.insert(token.left(eq).toUpper(), token.mid(eq + 1));
    }
    for (const char *key : {"USER", "BAUD", "PARITY", "DATAB", "STOPB", "TOUT", "RET"})
        if (!fields.contains(key)) {
            error = QStringLiteral("%1= missing").arg(QLatin1String(key));
            return false;
        }

    const QByteArray baud = fields.value("BAUD");
    if (baud.compare("Custom", Qt::CaseInsensitive) == 0) {
        if (customBaud <= 0) {
            error = QStringLiteral("BAUD=Custom but no --custom-baud given");
            return false;
        }
        login.line.baud = customBaud;
    } else {
        // The names are compared as text: "19200" is taken as it is, while "19201" or "019200"
        // leaves 9600 in place.
        login.line.baud = 9600;
        for (const char *name : kBaudNames)
            if (baud == name)
                login.line.baud = baud.toInt();
    }

    const QByteArray parity = fields.value("PARITY").toUpper();
    if (parity == "EVEN" || parity == "ODD" || parity == "NONE" || parity == "MARK" || parity == "SPACE") {
        login.line.parity = parity.at(0);
    } else {
        error = QStringLiteral("PARITY must be EVEN, ODD, NONE, MARK or SPACE");
        return false;
    }
    if (!toInt(fields.value("DATAB"), 5, 8, login.line.dataBits)) {
        error = QStringLiteral("DATAB must be 5 to 8");
        return false;
    }
    const QByteArray stop = fields.value("STOPB");
    if (stop == "1" || stop == "2" || stop == "1.5") {
        login.line.stopBits = stop == "1" ? 1 : 2;
    } else {
        error = QStringLiteral("STOPB must be 1, 1.5 or 2");
        return false;
    }
    if (!toInt(fields.value("TOUT"), 0, 65535, login.timeoutMs)) {
        error = QStringLiteral("TOUT must be 0 to 65535 ms");
        return false;
    }
    if (!toInt(fields.value("RET"), 0, 255, login.attempts)) {
        error = QStringLiteral("RET must be 0 to 255");
        return false;
    }
    login.attempts = qMax(1, login.attempts);
    return true;
}

// Reports the settings in force, not the client's wording: STOPB=1.5 comes back as STOPB=2, and
// RET=0 as RET=1.
QByteArray loginAccepted(const Login &login)
{
    return QStringLiteral("LOGIN=OK BAUD=%1 PARITY=%2 DATAB=%3 STOPB=%4 TOUT=%5 RET=%6\r\n")
        .arg(login.line.baud)
        .arg(QLatin1String(parityName(login.line.parity)))
        .arg(login.line.dataBits)
        .arg(login.line.stopBits)
        .arg(login.timeoutMs)
        .arg(login.attempts)
        .toLatin1();
}

QByteArray loginRefused(const QString &reason)
{
    return "LOGIN=ERROR " + reason.toLatin1() + "\r\n";
}

LineTake takeLine(QByteArray &buffer, QByteArray &line)
{
    const int lf = buffer.indexOf('\n');
    const int end = lf < 0 ? buffer.size() : lf;
    const int length = end > 0 && buffer[end - 1] == '\r' ? end - 1 : end;
    // Tested before looking at `lf`, so a line that never ends is refused once it is too long
    // instead of growing the buffer. A CR at the very end is not counted, since its LF may still
    // be on the way.
    if (length > MaxLineLength)
        return LineTake::TooLong;
    if (lf < 0)
        return LineTake::Incomplete;
    // With "ab\r\ncd" in the buffer, lf is 3 and length is 2: the line is "ab", and "cd" stays for
    // the next call.
    line = buffer.left(length);
    buffer.remove(0, lf + 1);
    return LineTake::Line;
}

bool parseRequest(const QByteArray &text, QByteArray &frame)
{
    if (!text.startsWith("BODY="))
        return false;
    // Searching from the back keeps a frame that itself contains "END" whole. "BODY=abcEND " finds
    // it at 8 and yields the three bytes "abc"; "BODY=END" finds it at 5 and is refused as an
    // empty frame.
    const int end = text.lastIndexOf("END");
    if (end <= 5)
        return false;
    frame = text.mid(5, end - 5);
    return true;
}

bool replyAnswers(const QByteArray &frame, const QByteArray &reply)
{
    constexpr int kIndexEnd = 6;            // start, address, command and index as two characters each
    constexpr int kIndexed = 13;            // a short request with a value: a write
    constexpr int kShortReply = 14;         // longer replies carry a flash block
    if (frame.size() < kIndexEnd)
        return true;    // nothing to compare with
    // Address and command always; the index or block number only where the
    // display must echo it: a short write and a block read. Replies to
    // short reads and block writes may name any index.
    const bool indexed = frame.size() == kIndexed || reply.size() > kShortReply;
    // The first byte is left out of the comparison, hence the -1. A 13-byte request compares bytes
    // 1 to 5; a shorter one with a 14-byte reply compares only bytes 1 to 3. A reply that breaks
    // off earlier is compared as far as it goes.
    const int compared = int(qMin<qsizetype>(reply.size(), indexed ? kIndexEnd : kIndexEnd - 2)) - 1;
    return reply.mid(1, compared) == frame.mid(1, compared);
}

QByteArray answerLine(const QByteArray &frame, const QByteArray &reply)
{
    return "BODY=" + frame + "END ANSWER=" + reply + "END\r\n";
}

QByteArray errorLine(const QByteArray &frame, const QByteArray &word)
{
    return "BODY=" + frame + "END ERROR=" + word + " \r\n";
}

} // namespace lineprotocol
