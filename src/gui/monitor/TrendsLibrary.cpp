/*
 * Finds the Trends plugin through the plugin loader and has it build the window.
 */
#include "monitor/TrendsLibrary.h"

#include "plugins/PluginLoading.h"

namespace {
// The static lives inside the function, so it is constructed at the first call.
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
    const QString folder = folderSet().isEmpty() ? plugins::coreFolder() : folderSet();
    TrendsPlugin *plugin = plugins::loadInterface<TrendsPlugin>(folder, QStringLiteral("zudured_trends"), error);
    // source is moved because nothing here needs it afterwards.
    return plugin ? plugin->createView(ui, std::move(source), parent) : nullptr;
}
