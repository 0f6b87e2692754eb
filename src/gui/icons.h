// The window's own icons, drawn at run time so they look the same with every style and theme:
// the application icon and the Start and Stop images, which must not look disabled beside the
// coloured OK image.
#pragma once

#include <QIcon>

namespace tarvelo::gui {

// A blue archive box with a white band: the window's and the tray's icon.
QIcon ApplicationIcon();
// A green triangle pointing right.
QIcon StartIcon();
// A red square.
QIcon StopIcon();

}  // namespace tarvelo::gui
