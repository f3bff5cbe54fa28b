// Shot changes: hard cuts found at their exact frames at 25 and 23.976 fps,
// a flash and a slow fade not taken for cuts; and their cache beside the
// peaks, checked as the peaks' is, with the user's own changes kept.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "CaseName.h"
#include "PeakCache.h"
#include "ShotChangeFinder.h"
#include "TimingMedia.h"

using namespace corvilen;
using namespace corvilen::audio;

namespace {

struct RateRow {
  const char* name;
  const char* rate;
  FrameRate expected;
};
CORVILEN_PRINT_ROW_NAME(RateRow)

class ShotChangesAtRate : public ::testing::TestWithParam<RateRow> {};

TEST_P(ShotChangesAtRate, HardCutsAtTheirFramesAndNoFlashOrFade) {
  QTemporaryDir folder;
  const QString video = folder.filePath("shots.mp4");
  ASSERT_EQ(timingmedia::writeShotVideo(video, GetParam().rate), "");
  const ShotChangeResult result = detectShotChanges(video, kDefaultShotSensitivity);
  ASSERT_EQ(result.status, ShotChangeResult::Status::Done) << result.errorText.toStdString();
  EXPECT_EQ(result.rate, GetParam().expected);
  EXPECT_EQ(result.cuts, timingmedia::kShotVideoCuts);
}

INSTANTIATE_TEST_SUITE_P(Rates, ShotChangesAtRate,
                         ::testing::Values(RateRow{"Fps25", "25", {25, 1}},
                                           RateRow{"Fps23_976", "24000/1001", {24000, 1001}}),
                         testing_support::CaseName{});

TEST(ShotChanges, SoundOnlyHasNoVideoAndTheMessageSaysSo) {
  QTemporaryDir folder;
  const QString sound = folder.filePath("sound.wav");
  ASSERT_EQ(timingmedia::run("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                        "sine=d=1", sound}),
            "");
  const ShotChangeResult result = detectShotChanges(sound, kDefaultShotSensitivity);
  EXPECT_EQ(result.status, ShotChangeResult::Status::NoVideo);
  EXPECT_EQ(result.errorText, "No video in sound.wav.");
  EXPECT_EQ(detectShotChanges(folder.filePath("missing.mp4"), 50).status,
            ShotChangeResult::Status::Failed);
}

// A higher sensitivity finds at least as much; the lowest still finds cuts
// between unlike pictures.
TEST(ShotChanges, SensitivityOrdersTheThreshold) {
  EXPECT_DOUBLE_EQ(scdetThreshold(kDefaultShotSensitivity), 10.0);
  EXPECT_GT(scdetThreshold(0), scdetThreshold(50));
  EXPECT_DOUBLE_EQ(scdetThreshold(100), 0.0);
  EXPECT_DOUBLE_EQ(scdetThreshold(-5), scdetThreshold(0));
}

class ShotChangeCache : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    ASSERT_EQ(timingmedia::writeShotVideo(folder_->filePath("master.mp4"), "25"), "");
  }
  static void TearDownTestSuite() { delete folder_; }
  void SetUp() override {
    media_ = scratch_.filePath("shots.mp4");
    cache_ = scratch_.filePath("cache");
    ASSERT_TRUE(QFile::copy(folder_->filePath("master.mp4"), media_));
  }
  QString cacheFile() const { return shotChangeCacheFileFor(cache_, *MediaKey::of(media_)); }
  FoundShotChanges find(int sensitivity = kDefaultShotSensitivity) {
    return findShotChanges(media_, cache_, sensitivity);
  }

  static QTemporaryDir* folder_;
  QTemporaryDir scratch_;
  QString media_;
  QString cache_;
};
QTemporaryDir* ShotChangeCache::folder_ = nullptr;

TEST_F(ShotChangeCache, ReadBackWithoutDecodingAndBesideThePeaks) {
  const FoundShotChanges first = find();
  ASSERT_EQ(first.status, ShotChangeResult::Status::Done);
  EXPECT_FALSE(first.fromCache);
  const FoundShotChanges again = find();
  EXPECT_TRUE(again.fromCache);
  EXPECT_EQ(again.changes.cuts(), timingmedia::kShotVideoCuts);
  EXPECT_EQ(again.changes.rate, (FrameRate{25, 1}));
  QString peaks = cacheFileFor(cache_, *MediaKey::of(media_));
  peaks.chop(5);
  EXPECT_EQ(cacheFile(), peaks + "cuts");
}

// The user's own cuts and removals survive a read, and a new sensitivity.
TEST_F(ShotChangeCache, TheUsersChangesAreKept) {
  FoundShotChanges first = find();
  ASSERT_TRUE(first.changes.add(200));
  ASSERT_FALSE(first.changes.add(200));
  ASSERT_TRUE(first.changes.remove(90));
  ASSERT_FALSE(first.changes.remove(91));
  ASSERT_TRUE(saveShotChanges(media_, cache_, first.changes));
  const std::vector<long long> edited = {40, 160, 200, 240};
  EXPECT_EQ(find().changes.cuts(), edited);
  const FoundShotChanges other = find(40);
  EXPECT_FALSE(other.fromCache);
  EXPECT_EQ(other.changes.sensitivity, 40);
  EXPECT_EQ(other.changes.cuts(), edited);
  // Adding back a removed cut undoes the removal.
  FoundShotChanges back = find(40);
  ASSERT_TRUE(back.changes.add(90));
  EXPECT_TRUE(back.changes.removed.empty());
}

TEST_F(ShotChangeCache, ChangedMediaIsDetectedAgain) {
  find();
  QThread::msleep(20);
  // The same name now holds another cut: only the first shots, cut at 40.
  ASSERT_EQ(timingmedia::run("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i",
                                        folder_->filePath("master.mp4"), "-frames:v", "80", "-c:v",
                                        "libx264", "-preset", "ultrafast", media_}),
            "");
  const FoundShotChanges again = find();
  EXPECT_FALSE(again.fromCache);
  EXPECT_EQ(again.changes.cuts(), (std::vector<long long>{40}));
}

struct CutsDamageRow {
  const char* name;
  std::function<void(QByteArray&)> damage;
};
CORVILEN_PRINT_ROW_NAME(CutsDamageRow)

class DamagedCutsCache : public ShotChangeCache,
                         public ::testing::WithParamInterface<CutsDamageRow> {};

TEST_P(DamagedCutsCache, IsIgnoredAndRebuilt) {
  find();
  QFile file(cacheFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray bytes = file.readAll();
  file.close();
  GetParam().damage(bytes);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
  file.close();
  const FoundShotChanges again = find();
  EXPECT_FALSE(again.fromCache);
  EXPECT_EQ(again.changes.cuts(), timingmedia::kShotVideoCuts);
  EXPECT_TRUE(readShotChangeCache(cacheFile(), *MediaKey::of(media_)).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedCutsCache,
    ::testing::Values(
        CutsDamageRow{"Empty", [](QByteArray& b) { b.clear(); }},
        CutsDamageRow{"LastByteLost", [](QByteArray& b) { b.chop(1); }},
        CutsDamageRow{
            "FlippedFrameByte",
            [](QByteArray& b) { b[b.size() - 40] = static_cast<char>(b[b.size() - 40] ^ 0x10); }},
        CutsDamageRow{"OtherVersion", [](QByteArray& b) { b[8] = static_cast<char>(b[8] + 1); }},
        CutsDamageRow{"PeaksFileInItsPlace", [](QByteArray& b) { b.replace(4, 4, "PEAK"); }},
        CutsDamageRow{"Garbage", [](QByteArray& b) { b = QByteArray(b.size(), 'x'); }},
        CutsDamageRow{"LongerByAByte", [](QByteArray& b) { b.append('\0'); }}),
    testing_support::CaseName{});

}  // namespace
