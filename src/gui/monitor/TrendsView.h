#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;
class UiServices;

// What the Trends window needs of the main window.
struct TrendsSource {
    std::function<QString()> logFile;        // the configured log file name
    std::function<bool()> loggingOn;
    // One read of the three measurements through the usual device
    // operation; false when it failed. The captions as the panels show them.
    std::function<bool(QString &temp, QString &rh, QString &emc)> readNow;
};

// The Trends window as the main window uses it. The window and its plot
// (Qt Charts, Qt Svg) live in a library of their own beside the program,
// loaded when the window is first opened, so that a start without it maps
// none of them.
class TrendsView {
public:
    virtual ~TrendsView() = default;
    virtual QWidget *widget() = 0;
    // Loads the chosen range of days again from the log files.
    virtual void reload() = 0;
    // A line as the log has just written it.
    virtual void appendLine(const QDateTime &when, const QString &temp, const QString &rh, const QString &emc) = 0;
};

// What the Trends library offers, as a Qt plugin: makes the window as a
// child window of parent. The interface id names its version; a change to
// this interface, to TrendsView or to TrendsSource needs a new one.
class TrendsPlugin {
public:
    virtual ~TrendsPlugin() = default;
    virtual TrendsView *createView(UiServices &ui, TrendsSource source, QWidget *parent) = 0;
};
#define TrendsPlugin_iid "org.zudured.TrendsPlugin/1"
Q_DECLARE_INTERFACE(TrendsPlugin, TrendsPlugin_iid)
