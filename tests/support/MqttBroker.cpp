/*
 * Writes a mosquitto configuration into a temporary folder once, at construction, and runs the
 * broker with it. Port and storage place are fixed in that file, so a later start() finds the same
 * state. ChildProcess gets no arguments at first, because the configuration's path is known only
 * once m_folder exists; the constructor body fills them in.
 */
#include "MqttBroker.h"
#include "UnusedPort.h"

#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>


MqttBroker::MqttBroker(const QString &extraConfig)
    : ChildProcess(QStringLiteral("mosquitto"), program(), {})
    , m_port(unusedLocalPort())
{
    const QString config = m_folder.filePath(QStringLiteral("mosquitto.conf"));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly)) {
        QString text = QStringLiteral("listener %1 127.0.0.1\n"
                                      "persistence true\n"
                                      "persistence_location %2/\n"
                                      // A file: a pipe nobody reads would stop it once full.
                                      "log_dest file %2/mosquitto.log\n"
                                      "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n")
                           .arg(m_port)
                           .arg(m_folder.path());
        // As root it would become the user mosquitto, who cannot write
        // this folder.
        if (::geteuid() == 0)
            text += QStringLiteral("user root\n");
        // Anonymous clients are let in here only when the extra lines name no password file.
        if (!extraConfig.contains(QStringLiteral("password_file")))
            text += QStringLiteral("allow_anonymous true\n");
        file.write((text + extraConfig).toUtf8());
    }
    m_arguments = {QStringLiteral("-c"), config};
}

QString MqttBroker::program()
{
    QString path = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    return path;
}

QByteArray MqttBroker::log() const
{
    QFile file(m_folder.filePath(QStringLiteral("mosquitto.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool MqttBroker::start()
{
    return launch(
        [this] {
            // The readiness check: a TCP connection made within 200 ms shows that the listener is
            // up; no MQTT is spoken.
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            return socket.waitForConnected(200);
        },
        QStringLiteral("did not listen"));
}
