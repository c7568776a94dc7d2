#include "monitor/TrendsLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace {
QString &folderSet()
{
    static QString folder;
    return folder;
}
} // namespace

void setTrendsLibraryFolder(const QString &folder)
{
    folderSet() = folder;
}

TrendsView *createTrendsView(UiServices &ui, TrendsSource source, QWidget *parent, QString &error)
{
    const QString folder = folderSet().isEmpty() ? QCoreApplication::applicationDirPath() : folderSet();
    // Never unloaded: the window's code stays while the window lives.
    QLibrary library(QDir(folder).filePath(QStringLiteral("zudured_trends")));
    const auto create = reinterpret_cast<CreateTrendsView>(library.resolve(kCreateTrendsView));
    if (!create) {
        error = library.errorString();
        return nullptr;
    }
    return create(ui, std::move(source), parent);
}
