// The peaks' cache on disk: read back whole, ignored and rebuilt whenever it
// is damaged, of another version or for another state of the media.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "AudioTestSupport.h"
#include "CaseName.h"
#include "PeakBuilder.h"
#include "PeakCache.h"

using namespace corvilen::audio;
using audiotest::loudness;

namespace {

class PeakCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    media_ = folder_.filePath("tone.wav");
    cache_ = folder_.filePath("cache");
    ASSERT_EQ(testaudio::write(media_, {.seconds = 8, .channels = 1}), "");
  }

  std::unique_ptr<PeakBuilder> build() {
    auto builder = std::make_unique<PeakBuilder>(media_, cache_);
    builder->wait();
    return builder;
  }

  QString cacheFile() const { return cacheFileFor(cache_, *MediaKey::of(media_)); }

  QTemporaryDir folder_;
  QString media_;
  QString cache_;
};

TEST_F(PeakCacheTest, RoundTripGivesTheSamePeaks) {
  const auto first = build();
  ASSERT_EQ(first->state(), PeakBuilder::State::Done);
  EXPECT_FALSE(first->fromCache());
  ASSERT_TRUE(QFile::exists(cacheFile()));

  const auto again = build();
  ASSERT_EQ(again->state(), PeakBuilder::State::Done);
  EXPECT_TRUE(again->fromCache());
  EXPECT_EQ(again->peaks()->finest(), first->peaks()->finest());
  EXPECT_GT(loudness(*again->peaks(), 5050, 5950), 90);
}

struct DamageRow {
  const char* name;
  std::function<void(QByteArray&)> damage;
};
CORVILEN_PRINT_ROW_NAME(DamageRow)

class DamagedCache : public PeakCacheTest, public ::testing::WithParamInterface<DamageRow> {};

// Whatever happened to the file, the builder decodes again, gets the right
// peaks and leaves a good cache file behind.
TEST_P(DamagedCache, IsIgnoredAndRebuilt) {
  const auto first = build();
  ASSERT_EQ(first->state(), PeakBuilder::State::Done);
  QFile file(cacheFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray bytes = file.readAll();
  file.close();
  GetParam().damage(bytes);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
  file.close();

  const auto again = build();
  ASSERT_EQ(again->state(), PeakBuilder::State::Done);
  EXPECT_FALSE(again->fromCache());
  EXPECT_EQ(again->peaks()->finest(), first->peaks()->finest());
  EXPECT_TRUE(readPeakCache(cacheFile(), *MediaKey::of(media_)).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedCache,
    ::testing::Values(
        DamageRow{"Empty", [](QByteArray& b) { b.clear(); }},
        DamageRow{"TruncatedInThePeaks", [](QByteArray& b) { b.truncate(b.size() / 2); }},
        DamageRow{"LastByteLost", [](QByteArray& b) { b.chop(1); }},
        DamageRow{
            "FlippedPeakByte",
            [](QByteArray& b) { b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x40); }},
        DamageRow{"OtherVersion", [](QByteArray& b) { b[8] = static_cast<char>(b[8] + 1); }},
        DamageRow{"ChecksumOverwritten",
                  [](QByteArray& b) { b.replace(b.size() - 8, 8, QByteArray(8, '\xff')); }},
        DamageRow{"Garbage", [](QByteArray& b) { b = QByteArray(b.size(), 'x'); }},
        DamageRow{"LongerByAByte", [](QByteArray& b) { b.append('\0'); }}),
    corvilen::testing_support::CaseName{});

// The media changed under the same name: the old peaks are not shown.
TEST_F(PeakCacheTest, ChangedMediaIsReadAgain) {
  const auto first = build();
  ASSERT_TRUE(QFile::exists(cacheFile()));
  // Same name, the tone moved; size and time of change differ.
  QThread::msleep(20);
  ASSERT_EQ(testaudio::write(media_, {.seconds = 9, .channels = 1, .tones = {{2.0, 3.0}}}), "");

  const auto again = build();
  ASSERT_EQ(again->state(), PeakBuilder::State::Done);
  EXPECT_FALSE(again->fromCache());
  EXPECT_GT(loudness(*again->peaks(), 2050, 2950), 90);
  EXPECT_EQ(loudness(*again->peaks(), 5050, 5950), 0);
}

// A cache file copied over from another media file is not taken for this one.
TEST_F(PeakCacheTest, AnotherMediasCacheIsNotTaken) {
  const auto first = build();
  const QString other = folder_.filePath("other.wav");
  ASSERT_EQ(testaudio::write(other, {.seconds = 8, .channels = 1, .tones = {}}), "");
  const QString otherCache = cacheFileFor(cache_, *MediaKey::of(other));
  ASSERT_TRUE(QFile::copy(cacheFile(), otherCache));
  EXPECT_FALSE(readPeakCache(otherCache, *MediaKey::of(other)).has_value());
}

}  // namespace
