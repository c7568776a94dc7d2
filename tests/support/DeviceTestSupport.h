#pragma once

#include "ControllerFixture.h"

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <optional>

// Points a started controller's serial link at a pseudo-terminal.
void useSerialPort(TFormConfigZudured &form, const QString &path);

// Presses Escape (with the application active) again and again while it
// lives, so that every wait for the device gives up at its first pass.
class EscapeAtEveryWait {
public:
    EscapeAtEveryWait();

private:
    QTimer m_timer;
};

// One short read straight over the pseudo-terminal, as an independent
// check of what the device holds; nothing when it does not answer.
std::optional<uint16_t> readFromDevice(const QString &ptyPath, uint8_t command, uint8_t index);
