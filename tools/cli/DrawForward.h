#pragma once

#include <QStringList>

// plot and render draw, so they live in the sibling program zudured-draw
// (which links the widget libraries this program keeps out). Replaces this
// process with zudured-draw found beside it, given the arguments from the
// command word on; its exit code is then the caller's. Returns only when
// zudured-draw cannot be run, after one error line: exit code 5.
int forwardToDraw(const QStringList &arguments);
