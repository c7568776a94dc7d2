/*
 * Builds the retained messages by which Home Assistant sets up one display as a device with a
 * sensor for each row of a fixed table. A node id made from client id and target name ties them
 * together: it identifies the device and begins each sensor's unique id and config topic. Nothing
 * is sent here; the caller gets the finished messages.
 */
#include "HaDiscovery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace publish {
namespace {
// One row for each sensor. The key is used in its exact case to pick the value from the record,
// but in lower case in ids and topics: "Temp" reads value_json.Temp and ends its id in "_temp".
struct Sensor {
    const char *key;            // in the state record
    const char *unit;           // empty: none
    const char *deviceClass;    // empty: none
};

const Sensor kSensors[] = {
    {"Temp", "\u00b0C", "temperature"},
    {"RH", "%", "humidity"},
    {"EMC", "%", "moisture"},
    {"state", "", "enum"},
};

// Discovery ids take letters, digits, '_' and '-' only.
QString idPart(const QString &text)
{
    // Each character outside the set becomes one '_', so "hall 1" gives "hall_1".
    return QString(text).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
}
} // namespace

std::vector<Message> haDiscoveryConfigs(const TargetTopics &topics, const QString &clientId)
{
    // Client "zudured-pc" and target "hall 1" give "zudured-pc_hall_1", and the Temp config goes
    // to homeassistant/sensor/zudured-pc_hall_1/temp/config. A change to this scheme makes Home
    // Assistant see new devices.
    const QString node = idPart(clientId) + QLatin1Char('_') + idPart(topics.name);
    const QJsonObject device{{QStringLiteral("identifiers"), QJsonArray{node}},
                             {QStringLiteral("name"), topics.name},
                             {QStringLiteral("model"), QStringLiteral("ZAV display")}};
    std::vector<Message> messages;
    for (const Sensor &sensor : kSensors) {
        const QString key = QLatin1String(sensor.key);
        QJsonObject config{
            {QStringLiteral("name"), key},
            {QStringLiteral("unique_id"), node + QLatin1Char('_') + key.toLower()},
            {QStringLiteral("state_topic"), topics.state},
            {QStringLiteral("value_template"), QStringLiteral("{{ value_json.%1 }}").arg(key)},
            {QStringLiteral("availability_topic"), topics.availability},
            {QStringLiteral("payload_available"), QStringLiteral("online")},
            {QStringLiteral("payload_not_available"), QStringLiteral("offline")},
            {QStringLiteral("device"), device},
        };
        // Only rows with a unit are numeric measurements. The probe state is an enum, for which
        // Home Assistant accepts neither a unit nor a state class.
        if (*sensor.unit) {
            config.insert(QStringLiteral("unit_of_measurement"), QString::fromUtf8(sensor.unit));
            config.insert(QStringLiteral("state_class"), QStringLiteral("measurement"));
        }
        if (*sensor.deviceClass)
            config.insert(QStringLiteral("device_class"), QLatin1String(sensor.deviceClass));
        // The probe state is one of a few words, which Home Assistant lists.
        if (key == QLatin1String("state"))
            config.insert(QStringLiteral("options"),
                          QJsonArray{QStringLiteral("active"), QStringLiteral("error"), QStringLiteral("offline")});
        messages.push_back({QStringLiteral("homeassistant/sensor/%1/%2/config").arg(node, key.toLower()),
                            QJsonDocument(config).toJson(QJsonDocument::Compact), true});
    }
    return messages;
}
} // namespace publish
