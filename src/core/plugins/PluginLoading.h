#pragma once

#include <QObject>
#include <QString>

#include <mutex>

// The parts of the program that need large libraries are Qt plugins of
// their own, loaded when first used, so that a start maps none of those
// libraries: the comm server link (Qt Network), the system's port list (Qt
// Serial Port, libudev) and the Trends window (Qt Charts, Qt Svg). They lie
// beside the core library and link it, so program and plugin share one
// copy of the core and its state.
namespace plugins {

// The folder of the core library: the build tree's, or where it is installed.
QString coreFolder();

// Loads `folder`/lib`name`.so (once; it is never unloaded) and returns its
// plugin object when the plugin declares the interface `iid`, which names
// the interface's version. Null otherwise, with the reason in `error`: the
// file is missing, it is no plugin, it serves another version, or it
// cannot be loaded. The plugin's declaration is read before any of its
// code is loaded, so a plugin of another version never runs.
QObject *loadPlugin(const QString &folder, const QString &name, const char *iid, QString &error);

// The plugin's interface, checked by Qt against the interface's id.
template <class Interface>
Interface *loadInterface(const QString &folder, const QString &name, QString &error)
{
    const char *iid = qobject_interface_iid<Interface *>();
    QObject *object = loadPlugin(folder, name, iid, error);
    auto *loaded = qobject_cast<Interface *>(object);
    if (object && !loaded)
        error = QStringLiteral("lib%1.so does not offer %2.").arg(name, QLatin1String(iid));
    return loaded;
}

// The plugin lib`name`.so beside the core library, loaded at the first
// call from whichever thread comes first and kept. A failed load returns
// nullptr with `error` set ("The <what> cannot be loaded: <reason>") and
// is tried again at the next call.
template <class Interface>
Interface *sharedInterface(const QString &name, const QString &what, QString &error)
{
    static std::mutex mutex;
    static Interface *loaded = nullptr;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!loaded) {
        QString reason;
        loaded = loadInterface<Interface>(coreFolder(), name, reason);
        if (!loaded)
            error = QStringLiteral("The %1 cannot be loaded: %2").arg(what, reason);
    }
    return loaded;
}

} // namespace plugins
