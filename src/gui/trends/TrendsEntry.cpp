#include "trends/TrendsWindow.h"

// The Trends library's entry (see TrendsView.h).
extern "C" Q_DECL_EXPORT TrendsView *zuduredCreateTrendsView(UiServices &ui, TrendsSource source, QWidget *parent)
{
    return new TrendsWindow(ui, std::move(source), parent);
}
