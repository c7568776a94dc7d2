/*
 * Does the arithmetic and text work that needs no open port: baud rates, time-outs, permission
 * messages and the comm server's line format. ServerReplyToFrame takes a reply apart by calling
 * ParseServerReply record by record; the two share a position that moves past what was read.
 * makeConfiguredTransport stands apart and picks the transport to build. No call depends on an
 * earlier one.
 */
#include "link/Transport.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>

namespace {
const QByteArray kBodyTag("BODY=");
const QByteArray kEndTag("END");
const QByteArray kFormatAnswer("format");
const QByteArray kTimeOutAnswer("TimeOut");

constexpr int kBitsPerByte = 11;    // start, 8 data, parity, stop
} // namespace

int BaudFromName(const QString &name, int customBaud)
{
    static const QStringList kNames = {
        QStringLiteral("110"),    QStringLiteral("300"),    QStringLiteral("600"),    QStringLiteral("1200"),
        QStringLiteral("2400"),   QStringLiteral("4800"),   QStringLiteral("9600"),   QStringLiteral("14400"),
        QStringLiteral("19200"),  QStringLiteral("38400"),  QStringLiteral("56000"),  QStringLiteral("57600"),
        QStringLiteral("115200"), QStringLiteral("128000"), QStringLiteral("256000")};
    if (name.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0)
        return customBaud;
    return kNames.contains(name) ? name.toInt() : 9600;
}

int SerialWireMs(int bytes, int baud)
{
    // The product is taken in 64 bits, as 11000 per byte passes the int range near 195000 bytes.
    // Adding baud - 1 rounds up: 10 bytes at 9600 give 119599 / 9600 = 12 ms.
    return baud > 0 ? int((int64_t(bytes) * kBitsPerByte * 1000 + baud - 1) / baud) : 0;
}

int SerialReadTimeoutMs(int sentCount, int expectedCount, int baud, int timeOutMs)
{
    // At 9600 baud, 8 bytes sent, 100 expected and a constant of 500 give 10 + 115 + 500 = 625 ms.
    // At 115200 the floor of 1 ms a byte takes over: 1 + 100 + 500 = 601 ms.
    return SerialWireMs(sentCount, baud) + std::max(expectedCount, SerialWireMs(expectedCount, baud)) + timeOutMs;
}

QString FileGroupName(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    // getgrgid returns storage that a later call may overwrite, so the name is copied at once. A
    // group id without an entry is shown as its number.
    const struct group *owner = ::getgrgid(info.st_gid);
    return owner ? QString::fromLocal8Bit(owner->gr_name) : QString::number(info.st_gid);
}

QString SerialPermissionText(const QString &location, const QString &group)
{
    // Joining "root" would be no fix: such a port needs a rule that hands
    // it to the serial group.
    if (group.isEmpty() || group == QLatin1String("root"))
        return QStringLiteral("No permission to open the serial port %1: the user needs read and write access to it "
                              "(a udev rule can give it to the group \"dialout\", whose members may use it).")
            .arg(location);
    return QStringLiteral("No permission to open the serial port %1. It belongs to the group \"%2\": add the user to "
                          "that group (for example: sudo usermod -a -G %2 $USER), then log out and log in again.")
        .arg(location, group);
}

QByteArray ServerLoginLine(const TCommSetup &setup)
{
    return "USER=Configurator BAUD=" + setup.Baud.toUtf8() + " PARITY=EVEN DATAB=8 STOPB=1 TOUT="
           + QByteArray::number(setup.TimeOut) + " RET=" + QByteArray::number(setup.Retrying);
}

QByteArray ServerRequestLine(const FrameBuffer &frame, int length)
{
    return kBodyTag + QByteArray(reinterpret_cast<const char *>(frame.data()), length) + "END ";
}

bool ParseServerReply(const QByteArray &line, QByteArray &body, QByteArray &answer, int &position)
{
    // Indexes below count from 0; `position` counts from 1.
    const int bodyAt = line.indexOf(kBodyTag, std::max(position, 1) - 1);
    if (bodyAt < 0) {
        body.clear();
        return false;
    }
    const int bodyStart = bodyAt + kBodyTag.size();
    const int bodyEnd = line.indexOf(kEndTag, bodyStart);
    // A missing end tag (-1) and an empty body both end up here. The position still moves past the
    // tag, so a further search cannot find it again.
    if (bodyEnd <= bodyStart) {
        position = bodyStart + 1;
        return false;
    }
    body = line.mid(bodyStart, bodyEnd - bodyStart);
    const int afterBody = bodyEnd + kEndTag.size();
    // Stays in force for a malformed answer and an unknown keyword: the next search then starts
    // right behind this body.
    position = afterBody + 1;

    const int keywordStart = afterBody + 1;    // past the separator
    const int equals = line.indexOf('=', keywordStart);
    if (equals < 0) {
        position = line.size() + 1;
        return false;
    }
    const QByteArray keyword = line.mid(keywordStart, equals - keywordStart);
    const int contentStart = equals + 1;
    if (keyword == "ANSWER") {
        const int answerEnd = line.indexOf(kEndTag, contentStart);
        if (answerEnd > contentStart) {
            answer = line.mid(contentStart, answerEnd - contentStart);
            position = answerEnd + kEndTag.size() + 1;
        } else {
            answer = kFormatAnswer;
        }
        return true;
    }
    if (keyword == "ERROR") {
        int wordEnd = line.indexOf(' ', contentStart);
        if (wordEnd < 0)
            wordEnd = line.size();
        answer = line.mid(contentStart, wordEnd - contentStart);
        position = wordEnd + 2;
        return true;
    }
    answer = kFormatAnswer;
    return true;
}

int ServerReplyToFrame(const QByteArray &line, FrameBuffer &frame)
{
    int position = 1;
    int count = 0;
    QByteArray body;
    QByteArray answer;
    // For "BODY=xEND ANSWER=abEND" (22 characters) the first record sets position to 23 and the
    // loop ends with a count of 2. One trailing blank makes no fragment either, as 23 > 23 is
    // false.
    while (line.size() > position) {
        // Discards the count of earlier records too. Their bytes stay in the frame, so only the
        // returned length tells.
        if (!ParseServerReply(line, body, answer, position) || answer == kTimeOutAnswer) {
            count = 0;
            break;
        }
        count = std::min<int>(answer.size(), kFrameBufSize);
        std::memcpy(frame.data(), answer.constData(), size_t(count));
    }
    return count;
}

std::unique_ptr<Transport> makeConfiguredTransport(const TCommSetup &setup)
{
    if (setup.isCommServer())
        return makeCommServerTransport(setup);
#ifdef Q_OS_LINUX
    if (qEnvironmentVariable("ZUDURED_SERIAL") != QLatin1String("qt"))
        return makeSerialTransport(setup);
#endif
    return makeQtSerialTransport(setup);
}
