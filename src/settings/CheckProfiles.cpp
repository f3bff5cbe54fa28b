#include "CheckProfiles.h"

#include <algorithm>

#include "TimeCode.h"

namespace corvilen {
namespace {

const QString kGroup = "CheckProfiles";
const QString kChosen = "Checks/profile";

bool sensible(const CheckProfile& p) {
  return !p.name.empty() && p.minDuration >= 0 && p.minDuration <= 100000 && p.maxDuration > 0 &&
         p.maxDuration <= kLastCentisecond && p.maxCharsPerSecond > 0 &&
         p.maxCharsPerSecond <= 1000 && p.maxLineLength > 0 && p.maxLineLength <= 10000 &&
         p.minGap >= 0 && p.minGap <= 100000 && p.gapFrames >= 0 && p.gapFrames <= 1000 &&
         p.leadInMs >= 0 && p.leadInMs <= 10000 && p.leadOutMs >= 0 && p.leadOutMs <= 10000 &&
         p.closeGapFrames >= 0 && p.closeGapFrames <= 1000 && p.snapFrames >= 0 &&
         p.snapFrames <= 1000;
}

}  // namespace

std::vector<CheckProfile> loadCheckProfiles(QSettings& settings) {
  std::vector<CheckProfile> profiles = builtInProfiles();
  const int count = settings.beginReadArray(kGroup);
  for (int i = 0; i < std::min(count, 100); ++i) {
    settings.setArrayIndex(i);
    CheckProfile p;
    p.name = settings.value("name").toString().trimmed().toStdString();
    p.minDuration = settings.value("minDuration", p.minDuration).toInt();
    p.maxDuration = settings.value("maxDuration", p.maxDuration).toInt();
    p.maxCharsPerSecond = settings.value("maxCharsPerSecond", p.maxCharsPerSecond).toDouble();
    p.maxLineLength = settings.value("maxLineLength", p.maxLineLength).toInt();
    p.minGap = settings.value("minGap", p.minGap).toDouble();
    p.gapFrames = settings.value("gapFrames", p.gapFrames).toInt();
    // Profiles saved before these existed take the built-in one's values.
    if (const CheckProfile* known =
            profileNamed(builtInProfiles(), QString::fromStdString(p.name))) {
      p.leadInMs = known->leadInMs;
      p.leadOutMs = known->leadOutMs;
      p.closeGapFrames = known->closeGapFrames;
      p.snapFrames = known->snapFrames;
    }
    p.leadInMs = settings.value("leadInMs", p.leadInMs).toInt();
    p.leadOutMs = settings.value("leadOutMs", p.leadOutMs).toInt();
    p.closeGapFrames = settings.value("closeGapFrames", p.closeGapFrames).toInt();
    p.snapFrames = settings.value("snapFrames", p.snapFrames).toInt();
    if (!sensible(p)) continue;
    auto same = std::find_if(profiles.begin(), profiles.end(), [&](const CheckProfile& known) {
      return QString::fromStdString(known.name)
                 .compare(QString::fromStdString(p.name), Qt::CaseInsensitive) == 0;
    });
    if (same != profiles.end())
      *same = p;
    else
      profiles.push_back(p);
  }
  settings.endArray();
  return profiles;
}

void saveCheckProfiles(QSettings& settings, const std::vector<CheckProfile>& profiles) {
  settings.remove(kGroup);
  settings.beginWriteArray(kGroup, static_cast<int>(profiles.size()));
  for (int i = 0; i < static_cast<int>(profiles.size()); ++i) {
    const CheckProfile& p = profiles[i];
    settings.setArrayIndex(i);
    settings.setValue("name", QString::fromStdString(p.name));
    settings.setValue("minDuration", p.minDuration);
    settings.setValue("maxDuration", p.maxDuration);
    settings.setValue("maxCharsPerSecond", p.maxCharsPerSecond);
    settings.setValue("maxLineLength", p.maxLineLength);
    settings.setValue("minGap", p.minGap);
    settings.setValue("gapFrames", p.gapFrames);
    settings.setValue("leadInMs", p.leadInMs);
    settings.setValue("leadOutMs", p.leadOutMs);
    settings.setValue("closeGapFrames", p.closeGapFrames);
    settings.setValue("snapFrames", p.snapFrames);
  }
  settings.endArray();
}

QString chosenProfileName(QSettings& settings) {
  return settings.value(kChosen, QString::fromStdString(builtInProfiles().front().name)).toString();
}

void chooseProfile(QSettings& settings, const QString& name) { settings.setValue(kChosen, name); }

const CheckProfile* profileNamed(const std::vector<CheckProfile>& profiles, const QString& name) {
  for (const CheckProfile& p : profiles)
    if (QString::fromStdString(p.name).compare(name, Qt::CaseInsensitive) == 0) return &p;
  return nullptr;
}

}  // namespace corvilen
