#pragma once

#include "monitor/TrendsView.h"

// The Trends library's plugin object: what the main window loads on the
// first opening of the Trends window.
class TrendsWindowPlugin : public QObject, public TrendsPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TrendsPlugin_iid)
    Q_INTERFACES(TrendsPlugin)

public:
    TrendsView *createView(UiServices &ui, TrendsSource source, QWidget *parent) override;
};
