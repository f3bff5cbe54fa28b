#include "WindowPlace.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "AppSettings.h"

namespace corvilen {

namespace {

// The frame (title bar, borders) is known only once the window manager has
// framed the window; until then a margin stands in for it.
QSize frameOf(const QWidget& window) {
  const QSize frame = window.frameGeometry().size() - window.size();
  return frame.isEmpty() ? QSize(16, 40) : frame;
}

// Fits the window into its screen's free area (shrinking it to that area
// when larger), centred or kept where it is.
void keepOnScreen(QWidget& window, bool centre) {
  const QScreen* screen = window.screen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  const QSize frame = frameOf(window);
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
  // A first start: room to work in, three quarters of the screen, but never
  // less than the controls need.
  if (const QScreen* screen = window.screen())
    window.resize((screen->availableGeometry().size() * 3 / 4 - frameOf(window))
                      .expandedTo(window.minimumSizeHint()));
  keepOnScreen(window, true);
}

void saveWindowPlace(const QWidget& window) {
  openSettings()->setValue("window/geometry", window.saveGeometry());
}

}  // namespace corvilen
