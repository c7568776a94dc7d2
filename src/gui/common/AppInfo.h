#pragma once

#include <QString>

// The application title shown in error boxes and the tray tip.
inline QString applicationTitle()
{
    return QStringLiteral("Konfiguracioni program za VARTO zudurede");
}
