#pragma once

// The boxes of what a window shows as text and icons, for the contrast check over screenshots:
// each shot is saved with them beside it (<name>.json).

#include <QJsonArray>

class QQuickWindow;

namespace vorlane::fakes {

// Visible texts and icons of the window as drawn now, at the scale of an image `ratio` times its
// size: each {"kind", "what", "x", "y", "w", "h"}, cut to what clips them; what a popup covers is
// left out.
QJsonArray inkBoxes(QQuickWindow* window, double ratio);

}  // namespace vorlane::fakes
