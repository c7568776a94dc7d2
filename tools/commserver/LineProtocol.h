#pragma once

#include "SerialLine.h"

#include <QByteArray>
#include <QString>

// The comm server's text lines: the client's login line and request lines
// in, one answer line out per line read. Lines are raw bytes.
namespace lineprotocol {

constexpr int MaxLineLength = 16384;

struct Login {
    LineSettings line;
    int timeoutMs = 100;
    int attempts = 1;
};

// "USER=.. BAUD=.. PARITY=.. DATAB=.. STOPB=.. TOUT=.. RET=..". Baud names
// as the tool knows them ("Custom" takes customBaud; an unknown name means
// 9600, as on the tool's own serial link). RET 0 counts as one attempt.
bool parseLogin(const QByteArray &text, int customBaud, Login &login, QString &error);
QByteArray loginAccepted(const Login &login);
QByteArray loginRefused(const QString &reason);

enum class LineTake { Incomplete, Line, TooLong };
// Takes the first line of the bytes received so far out of `buffer`, without
// its LF and a CR before it. TooLong: the first line already exceeds
// MaxLineLength, whether or not it is complete; the buffer is left alone.
LineTake takeLine(QByteArray &buffer, QByteArray &line);

// "BODY=" frame "END ": the frame is everything up to the last "END".
bool parseRequest(const QByteArray &text, QByteArray &frame);

// The reply names the request's address and command, and the index where
// the display must echo it (a short write, a block read); a reply to
// another request does not.
bool replyAnswers(const QByteArray &frame, const QByteArray &reply);

QByteArray answerLine(const QByteArray &frame, const QByteArray &reply);
QByteArray errorLine(const QByteArray &frame, const QByteArray &word);

} // namespace lineprotocol
