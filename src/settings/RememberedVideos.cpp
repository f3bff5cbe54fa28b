#include "RememberedVideos.h"

#include "AppSettings.h"

namespace corvilen {
namespace {

const char* const kVideosGroup = "PreviewVideos";

}  // namespace

QString rememberedVideo(const QString& scriptPath) {
  if (scriptPath.isEmpty()) return {};
  auto store = openSettings();
  store->beginGroup(kVideosGroup);
  return store->value(scriptSettingsKey(scriptPath)).toString();
}

void rememberVideo(const QString& scriptPath, const QString& video) {
  if (scriptPath.isEmpty()) return;
  auto store = openSettings();
  store->beginGroup(kVideosGroup);
  store->setValue(scriptSettingsKey(scriptPath), video);
}

}  // namespace corvilen
