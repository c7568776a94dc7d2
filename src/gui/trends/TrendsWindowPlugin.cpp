/*
 * Hands the caller a new Trends window as the plugin's view.
 */
#include "trends/TrendsWindowPlugin.h"

#include "trends/TrendsWindow.h"

TrendsView *TrendsWindowPlugin::createView(UiServices &ui, TrendsSource source, QWidget *parent)
{
    return new TrendsWindow(ui, std::move(source), parent);
}
