#include "RememberedReferences.h"

#include "AppSettings.h"

namespace corvilen {
namespace {

const char* const kReferencesGroup = "References";

}  // namespace

std::optional<RememberedReference> rememberedReference(const QString& scriptPath) {
  if (scriptPath.isEmpty()) return std::nullopt;
  auto store = openSettings();
  store->beginGroup(kReferencesGroup);
  store->beginGroup(scriptSettingsKey(scriptPath));
  RememberedReference reference;
  reference.file = store->value("file").toString();
  if (reference.file.isEmpty()) return std::nullopt;
  reference.encoding = store->value("encoding").toString();
  bool isNumber = false;
  const double rate = store->value("framesPerSecond").toDouble(&isNumber);
  if (isNumber && rate > 0 && rate <= 1000) reference.framesPerSecond = rate;
  return reference;
}

void rememberReference(const QString& scriptPath, const RememberedReference& reference) {
  if (scriptPath.isEmpty()) return;
  auto store = openSettings();
  store->beginGroup(kReferencesGroup);
  store->remove(scriptSettingsKey(scriptPath));
  store->beginGroup(scriptSettingsKey(scriptPath));
  store->setValue("file", reference.file);
  if (!reference.encoding.isEmpty()) store->setValue("encoding", reference.encoding);
  if (reference.framesPerSecond) store->setValue("framesPerSecond", *reference.framesPerSecond);
}

void forgetReference(const QString& scriptPath) {
  if (scriptPath.isEmpty()) return;
  auto store = openSettings();
  store->beginGroup(kReferencesGroup);
  store->remove(scriptSettingsKey(scriptPath));
}

}  // namespace corvilen
