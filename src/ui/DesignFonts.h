// The fonts the windows were designed in.
#pragma once

#include <QFont>

namespace corvilen {

// Makes Tahoma and MS Sans Serif available where the system has none of its
// own: Wine's metric-compatible copies keep every caption inside its place.
void loadDesignFonts();

// A font of the design, sized in pixels as the design gives it.
QFont designFont(const char* family, int pixels, bool bold = false);

}  // namespace corvilen
