#pragma once

#include "settings/Settings.h"
#include "link/FrameTypes.h"
#include "link/LinkError.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class LinkHost;

// One way of reaching the device. Opening errors and errors while moving
// bytes are reported as a LinkError (thrown as LinkFailure): a kind, the
// system's error number and a text the operator can act on. A reply that
// is late, short or malformed is no error: the byte count tells.
class Transport {
public:
    virtual ~Transport() = default;

    virtual void open() = 0;
    // The host of the link, for a transport whose open() may wait for its
    // turn (the comm server serving another client): it is told of the wait
    // and asked whether to stop. Set before open().
    virtual void setHost(LinkHost &) {}
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Sends the first `length` bytes of the frame. The comm server sends the
    // given line instead when there is one; the serial port ignores it.
    virtual void send(const FrameBuffer &frame, int length, const QByteArray *line) = 0;
    // Places the reply in the frame and returns how many bytes it holds.
    // `line` receives the comm server's reply line (empty on serial).
    virtual int receive(FrameBuffer &frame, int expectedCount, QByteArray *line) = 0;
    // An exchange timed out: its reply may still come. Drops what the line
    // delivers until it has been quiet for `firstQuietMs`, and for
    // `quietMs` after any byte, `boundMs` at most in all; returns how many
    // bytes were dropped. The comm server settles its own line, so the
    // default does nothing.
    virtual int settle(int /*firstQuietMs*/, int /*quietMs*/, int /*boundMs*/) { return 0; }
};

// The serial port through the system's terminal interface (Linux only).
std::unique_ptr<Transport> makeSerialTransport(const TCommSetup &setup);
// The serial port through Qt's serial port class, from a plugin loaded at
// its first use (QtSerialLink.h); throws LinkFailure (Setup) when it cannot
// be loaded.
std::unique_ptr<Transport> makeQtSerialTransport(const TCommSetup &setup);
// Loads the comm server link plugin at its first use (CommServerLink.h);
// throws LinkFailure (Setup) when it cannot.
std::unique_ptr<Transport> makeCommServerTransport(const TCommSetup &setup);

// Makes the transport for one open of the link.
using TransportFactory = std::function<std::unique_ptr<Transport>(const TCommSetup &setup)>;
// The serial port or the comm server, as TCommSetup::Type says at the open.
// The serial port goes through the terminal interface where there is one,
// through Qt's class elsewhere, and on Linux too when the environment
// variable ZUDURED_SERIAL is "qt".
std::unique_ptr<Transport> makeConfiguredTransport(const TCommSetup &setup);

// ---- pure parts of the two transports ------------------------------------

// Bits per second for a baud name (any letter case); "Custom" selects
// customBaud, an unknown name 9600.
int BaudFromName(const QString &name, int customBaud);

// Time in ms (rounded up) that `bytes` take on a line at `baud`, 11 bits a
// byte (8E1); 0 for a baud that is not positive.
int SerialWireMs(int bytes, int baud);

// Total serial read time-out in ms, counted from the moment the request was
// handed to the port: the request's own wire time (it may still be leaving),
// per reply byte the larger of 1 ms and its wire time, plus the constant.
int SerialReadTimeoutMs(int sentCount, int expectedCount, int baud, int timeOutMs);

// The text for a serial port the user has no rights to open.
QString SerialPermissionText(const QString &location, const QString &group);
// Name of the group owning a file; empty when it cannot be found.
QString FileGroupName(const QString &path);

constexpr int kServerLineMax = 16384;
constexpr int kServerConnectTimeoutMs = 10000;
// How long the comm server may stay silent beyond the device's own
// time-outs and retries before an exchange counts as failed.
constexpr int kServerSlackMs = 10000;
// The comm server answers the login once the line is ours. A server with a
// free line answers within kServerTurnQuietMs; beyond it the link waits for
// its turn (up to TCommSetup::ServerWait), saying so to its host and asking
// it every kServerTurnSliceMs whether to stop.
constexpr int kServerTurnQuietMs = 300;
constexpr int kServerTurnSliceMs = 100;

QByteArray ServerLoginLine(const TCommSetup &setup);
QByteArray ServerRequestLine(const FrameBuffer &frame, int length);

// Reads the record at or after `position` (counting from 1) of a comm
// server reply line. True when a record was found; `answer` then holds its
// ANSWER text, its ERROR word, or "format" for a malformed one.
bool ParseServerReply(const QByteArray &line, QByteArray &body, QByteArray &answer, int &position);

// Walks the records of a reply line; the last one read decides. Its answer
// goes to the frame (cut at the frame's size); the result is its length,
// 0 for "TimeOut", for no record, or for a trailing fragment.
int ServerReplyToFrame(const QByteArray &line, FrameBuffer &frame);
