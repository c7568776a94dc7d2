#pragma once

#include "ChildProcess.h"

#include <QTemporaryDir>

// A real mosquitto for tests and the benchmark, on a free port of
// 127.0.0.1. Its sessions and queued messages outlive a stop and a start
// (persistence in its own folder), so a subscriber misses nothing while
// it is away. `extraConfig` lines are added to its configuration.
class MqttBroker : public ChildProcess {
public:
    explicit MqttBroker(const QString &extraConfig = QString());

    // mosquitto from PATH or /usr/sbin; empty when it is not installed.
    static QString program();

    // Starts it (again, on the same port); false, with error(), when it
    // does not take connections within 10 s.
    bool start();

    quint16 port() const { return m_port; }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port); }
    QString folder() const { return m_folder.path(); }
    // What it logged so far: connections (with their client ids), errors.
    QByteArray log() const;

private:
    QTemporaryDir m_folder;
    quint16 m_port = 0;
};
