#include "RememberedVideos.h"

#include <QUrl>

#include "AppSettings.h"

namespace corvilen {
namespace {

const char* const kVideosGroup = "PreviewVideos";

// A script's path as a settings key: no slashes, which QSettings would read
// as groups.
QString videoKey(const QString& scriptPath) {
  return QString::fromLatin1(QUrl::toPercentEncoding(scriptPath));
}

}  // namespace

QString rememberedVideo(const QString& scriptPath) {
  if (scriptPath.isEmpty()) return {};
  auto store = openSettings();
  store->beginGroup(kVideosGroup);
  return store->value(videoKey(scriptPath)).toString();
}

void rememberVideo(const QString& scriptPath, const QString& video) {
  if (scriptPath.isEmpty()) return;
  auto store = openSettings();
  store->beginGroup(kVideosGroup);
  store->setValue(videoKey(scriptPath), video);
}

}  // namespace corvilen
