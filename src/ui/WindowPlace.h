// The main window's size and place, kept in the settings between runs and
// always on its screen.
#pragma once

class QWidget;

namespace corvilen {

// The place and size the window had when it was last closed, fitted into
// its screen's free area; the first time, three quarters of the screen,
// centred.
void restoreWindowPlace(QWidget& window);
void saveWindowPlace(const QWidget& window);

}  // namespace corvilen
