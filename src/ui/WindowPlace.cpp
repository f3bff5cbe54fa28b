#include "WindowPlace.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "AppSettings.h"

namespace corvilen {

namespace {

// Fits the window into its screen's free area (shrinking it to that area
// when larger), centred or kept where it is.
void keepOnScreen(QWidget& window, bool centre) {
  const QScreen* screen = window.screen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  // The frame (title bar, borders) is known only once the window is shown;
  // until then a margin stands in for it.
  QSize frame = window.frameGeometry().size() - window.size();
  if (frame.isEmpty()) frame = QSize(16, 40);
  const QSize room = available.size() - frame;
  if (window.width() > room.width() || window.height() > room.height())
    window.resize(window.size().boundedTo(room));
  const QSize outer = window.size() + frame;
  QPoint place = centre ? available.center() - QPoint(outer.width() / 2, outer.height() / 2)
                        : window.frameGeometry().topLeft();
  place.setX(std::clamp(place.x(), available.left(),
                        std::max(available.left(), available.right() + 1 - outer.width())));
  place.setY(std::clamp(place.y(), available.top(),
                        std::max(available.top(), available.bottom() + 1 - outer.height())));
  window.move(place);
}

}  // namespace

void restoreWindowPlace(QWidget& window) {
  const auto settings = openSettings();
  const QByteArray geometry = settings->value("window/geometry").toByteArray();
  if (!geometry.isEmpty() && window.restoreGeometry(geometry)) {
    keepOnScreen(window, false);
    return;
  }
  keepOnScreen(window, true);
}

void saveWindowPlace(const QWidget& window) {
  openSettings()->setValue("window/geometry", window.saveGeometry());
}

}  // namespace corvilen
