#pragma once

#include "settings/ZavError.h"

#include <QString>

#include <exception>

// What went wrong on the way to the device, as a transport reports it.
enum class LinkErrorKind {
    Setup,         // the link setup names no usable port, rate or server
    Missing,       // the port is not there, or the server cannot be reached
    NoPermission,  // the user may not open the port
    Busy,          // another program holds the port
    ServerBusy,    // the comm server's queue is full: a caller may try again later
    Refused,       // the port refused the line settings, or the server the login
    Lost,          // the port went away, or the server dropped the connection
    TimedOut,      // the line took no more data, or the server did not answer in time
    Stopped,       // the operator stopped the wait for the comm server
    Malformed,     // the comm server sent what is no answer
};

struct LinkError {
    LinkErrorKind kind;
    int systemError;    // the system's error number when it said why, else 0
    QString text;       // for the operator, as shown
};

// How a transport reports a LinkError out of its calls; DeviceLink takes
// it, and no one else sees it.
class LinkFailure : public std::exception {
public:
    explicit LinkFailure(LinkError error) : m_error(std::move(error)) {}
    LinkFailure(LinkErrorKind kind, QString text, int systemError = 0)
        : m_error{kind, systemError, std::move(text)}
    {
    }
    const LinkError &error() const { return m_error; }
    const char *what() const noexcept override { return "link failure"; }

private:
    LinkError m_error;
};

// A device operation ended by a link error: thrown by DeviceLink out of the
// operation, after it closed the link and ended the bracket. Handlers that
// only show the text catch it as the ZavError it is; those that decide by
// the cause (exit codes, retries) read its LinkError.
class LinkAbandoned : public ZavError {
public:
    explicit LinkAbandoned(LinkError error) : ZavError(error.text), m_error(std::move(error)) {}
    const LinkError &error() const { return m_error; }

private:
    LinkError m_error;
};

// A device exchange cut short because the tool is ending: shutdown closed
// the link under a running command. It ends the command like any link
// error, but is no error to show the operator.
class CutByShutdown : public LinkAbandoned {
public:
    explicit CutByShutdown(const QString &text) : LinkAbandoned({LinkErrorKind::Stopped, 0, text}) {}
};
