#pragma once

#include "monitor/TrendsView.h"

// The Trends library is looked for beside the core library, or in the
// folder set here (tests set one to try a missing or another library).
void setTrendsLibraryFolder(const QString &folder);
// Loads the library (once) and makes the window; null with the reason in
// error when the library is missing, of another version or cannot be loaded.
TrendsView *createTrendsView(UiServices &ui, TrendsSource source, QWidget *parent, QString &error);
