#pragma once

// The boxes of what a window shows as text and icons, for the contrast check over screenshots:
// each shot is saved with them beside it (<name>.json).

#include <QJsonArray>

class QQuickWindow;

namespace vorlane::fakes {

// Visible texts and icons of the window as drawn now, at the scale of an image `ratio` times its
// size: each {"kind", "what", "x", "y", "w", "h"}, cut to what clips them. Left out: what a popup,
// a solid rectangle or a loaded picture drawn later covers, what is fading (under 30 % opacity),
// empty fields' hints and icons at half strength or less.
QJsonArray inkBoxes(QQuickWindow* window, double ratio);

}  // namespace vorlane::fakes
