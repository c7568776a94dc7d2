#pragma once

#include <QString>

#include <optional>
#include <utility>

// Why a device operation did not deliver.
enum class DeviceFailure {
    Busy,          // another device operation is running; nothing was done
    LinkFailed,    // the link could not be opened, or it was lost
    Absent,        // the wait for the device gave up (stopped) before it answered
    NoReply,       // an exchange used up its attempts without an accepted reply
    InvalidReply,  // the replies were accepted but do not make sense together
    OutOfRange,    // refused before sending: a value the device cannot take
};

struct DeviceError {
    DeviceFailure kind;
    QString text;    // one line for the operator
    // NoReply: why the last reply was refused; empty when none came.
    QString fault = {};
};

// The outcome of a device operation: a value, or the reason there is none.
template <typename T>
class [[nodiscard]] DeviceResult {
public:
    DeviceResult(T value) : m_value(std::move(value)) {}
    DeviceResult(DeviceError error) : m_error(std::move(error)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return *m_value; }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return &*m_value; }
    const DeviceError &error() const { return m_error; }

private:
    std::optional<T> m_value;
    DeviceError m_error{DeviceFailure::NoReply, QString()};
};

struct Done {};
using DeviceStatus = DeviceResult<Done>;
