#pragma once

#include <QByteArray>
#include <QString>

struct Target;

namespace publish {
// The name a target has on the broker: its name from the target list,
// else the last part of its port path, else its HOST:PORT; the characters
// that topics reserve (/ + #) become '_'.
QString topicName(const Target &target);

// A usage error unless the prefix can start a topic: not empty, no
// wildcard (+ #), no leading '$' (the broker's own topics).
QString checkedPrefix(const QString &prefix);

// The topics of one target.
struct TargetTopics {
    QString name;
    QString state;           // PREFIX/NAME/state: the readings' records
    QString availability;    // PREFIX/NAME/availability: online or offline, retained
};

TargetTopics topicsFor(const QString &prefix, const QString &name);

// A prefix or a name as one folder name: percent-encoded, so that no '/'
// makes a subfolder and no "." or ".." leaves the queue folder.
QString folderName(const QString &topicPart);

// One message for the broker.
struct Message {
    QString topic;
    QByteArray payload;
    bool retain = false;
};
} // namespace publish
