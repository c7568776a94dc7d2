#pragma once

#include <QString>

#include <cstdint>
#include <utility>

// The outcome of one short exchange: the value the display answered, or,
// when no reply counted, why the last one was refused (empty when nothing
// came back at all, or when the link was not open).
class [[nodiscard]] ExchangeResult {
public:
    static ExchangeResult accepted(uint16_t value) { return ExchangeResult(true, value, QString()); }
    static ExchangeResult refused(QString fault) { return ExchangeResult(false, 0, std::move(fault)); }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    // The display's value; 0 when no reply counted.
    uint16_t value() const { return m_value; }
    const QString &fault() const { return m_fault; }

private:
    ExchangeResult(bool ok, uint16_t value, QString fault) : m_ok(ok), m_value(value), m_fault(std::move(fault)) {}

    bool m_ok;
    uint16_t m_value;
    QString m_fault;
};
