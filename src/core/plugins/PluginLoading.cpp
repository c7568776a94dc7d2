/*
 * Finds the folder the core library was loaded from and turns a plugin name into its live root
 * object. The steps run from cheap to costly: the file must exist, its embedded metadata must name
 * the wanted interface, and only then is its code loaded. Each failing step fills the error text
 * and returns null.
 */
#include "plugins/PluginLoading.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>

#include <dlfcn.h>

namespace plugins {

QString coreFolder()
{
    // Any object of this library tells the loader which file it came from.
    static const char anchor = 0;
    Dl_info info{};
    if (dladdr(&anchor, &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

QObject *loadPlugin(const QString &folder, const QString &name, const char *iid, QString &error)
{
    const QString path = QDir(folder).absoluteFilePath(QStringLiteral("lib%1.so").arg(name));
    if (!QFileInfo::exists(path)) {
        error = QStringLiteral("%1 is missing.").arg(path);
        return nullptr;
    }
    QPluginLoader loader(path);
    // Read from the file without loading it.
    const QString declared = loader.metaData().value(QLatin1String("IID")).toString();
    if (declared.isEmpty()) {
        error = QStringLiteral("%1 is not a plugin of this program (%2).").arg(path, loader.errorString());
        return nullptr;
    }
    if (declared != QLatin1String(iid)) {
        error = QStringLiteral("%1 is of another version: it serves %2, this program needs %3.")
                    .arg(path, declared, QLatin1String(iid));
        return nullptr;
    }
    // Loads the library and creates its root object, or gives the existing one if it is already
    // loaded. The loader going out of scope does not unload it, so the pointer stays valid.
    QObject *object = loader.instance();
    if (!object)
        error = loader.errorString();
    return object;
}

} // namespace plugins
