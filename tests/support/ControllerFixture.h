#pragma once

#include "TestUi.h"
#include "window/FormConfigZudured.h"

#include <QTemporaryDir>
#include <memory>

// A main controller started for real in a temporary home folder, with
// every box and dialog answered through TestUi. The settings file is
// <home>/zudured.cli unless the test names other arguments.
class ControllerFixture {
public:
    // settingsText: written to the settings file before start-up, when given.
    explicit ControllerFixture(const QString &settingsText = QString(),
                               const QStringList &extraArguments = {});
    ~ControllerFixture();

    // Starts the controller (FormCreate); false with the error text on a start-up error.
    bool start();
    // Runs the shutdown through the window's close.
    void close();

    QString home() const { return m_home.path(); }
    QString settingsPath() const { return m_home.path() + QStringLiteral("/zudured.cli"); }
    QString readSettings() const;
    QString memoText() const;
    QStringList memoLines() const;

    TestUi ui;
    std::unique_ptr<TFormConfigZudured> form;
    QString startError;

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
};
