#pragma once

#include "ControllerFixture.h"
#include "LoopbackDevice.h"
#include "SimProcess.h"

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <optional>

// A started main window whose link reaches the simulated display in process.
struct LoopbackWindow {
    LoopbackWindow()
    {
        started = fixture.start();
        if (started)
            fixture.form->Link.setTransportFactory(peer.factory());
    }
    TFormConfigZudured &form() { return *fixture.form; }

    ControllerFixture fixture;
    LoopbackDevice peer;
    bool started = false;
};

// Points a started controller's serial link at a pseudo-terminal.
void useSerialPort(TFormConfigZudured &form, const QString &path);
// Starts the fixture's controller and points its serial link at a
// pseudo-terminal; false when the controller did not start.
bool startOnSerialPort(ControllerFixture &fixture, const QString &path);

// The error lines (those marked " !!!") of the controller's status memo.
QStringList errorLines(const ControllerFixture &fixture);

// Parameter writes (13-byte requests of command 0) among the requests,
// as (index, value) pairs.
QList<QPair<int, int>> parameterWrites(const QList<QByteArray> &requests);

// Requests logged by a zav-sim started with --verbose.
QList<QByteArray> simRequests(SimProcess &sim);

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
