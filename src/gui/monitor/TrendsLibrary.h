#pragma once

#include "monitor/TrendsView.h"

// The Trends library is looked for in the program's folder, or in the
// folder set here (a build tree's, for programs that run from elsewhere).
void setTrendsLibraryFolder(const QString &folder);
// Loads the library (once) and makes the window; null with the reason in
// error when the library cannot be loaded.
TrendsView *createTrendsView(UiServices &ui, TrendsSource source, QWidget *parent, QString &error);
