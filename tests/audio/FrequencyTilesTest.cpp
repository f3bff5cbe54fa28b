// The spectrogram of the 1 kHz tone: bright at 1 kHz while it sounds, dark
// elsewhere, on both frequency scales; the tile cache stays under its cap.
#include <QTemporaryDir>
#include <cmath>

#include "AudioTestSupport.h"
#include "CaseName.h"
#include "FrequencyTiles.h"

using namespace corvilen::audio;

namespace {

struct ScaleRow {
  const char* name;
  FrequencyScale scale;
};
CORVILEN_PRINT_ROW_NAME(ScaleRow)

// The picture row that shows hz.
int rowOf(double hz, double topHz, FrequencyScale scale) {
  // A logarithmic scale cannot start at 0 Hz, so its bottom edge is this frequency.
  const double lowest = Spectrogram::kLowestLogHz;
  // The share of the picture's height below hz. On the linear scale with a top of 20000 Hz, 1000
  // Hz gives 0.05, a row 95 % of the way down.
  const double up = scale == FrequencyScale::Linear
                        ? hz / topHz
                        : std::log(hz / lowest) / std::log(topHz / lowest);
  // Row 0 is the top of the picture, hence 1 - up. An up of 0 gives kImageRows, one past the last
  // row, which levelNear() clips.
  return static_cast<int>((1 - up) * Spectrogram::kImageRows);
}

// The brightest level in column x within two rows of row.
int levelNear(const QImage& image, int x, int row) {
  int level = 0;
  // Clipped at both edges, so row 0 looks at rows 0 to 2. pixelIndex() reads the palette index,
  // not a colour, so the image has to be an indexed one.
  for (int y = std::max(0, row - 2); y <= std::min(image.height() - 1, row + 2); ++y)
    level = std::max(level, static_cast<int>(image.pixelIndex(x, y)));
  return level;
}

class ToneSpectrogram : public ::testing::TestWithParam<ScaleRow> {};

TEST_P(ToneSpectrogram, ToneShowsAtItsFrequencyOnly) {
  QTemporaryDir folder;
  const QString path = folder.filePath("tone.m4a");
  ASSERT_EQ(testaudio::write(path, {.codec = "aac"}), "");
  Spectrogram spectrogram(path);
  const double msPerColumn = 10;
  // Both moments checked below, 5500 and 7000 ms, lie in this tile, so one key is enough.
  const TileKey key = Spectrogram::keyAt(msPerColumn, 5500);  // 5.12 s to 7.68 s
  spectrogram.want({key});
  spectrogram.waitIdle();
  const QImage image = spectrogram.tile(key, GetParam().scale);
  ASSERT_FALSE(image.isNull());
  ASSERT_EQ(image.size(), QSize(Spectrogram::kTileColumns, Spectrogram::kImageRows));

  // The tile starts at 5120 ms, so 5500 ms is column 38 and 7000 ms is column 188.
  const auto column = [&](double ms) {
    return static_cast<int>((ms - Spectrogram::tileStartMs(key)) / msPerColumn);
  };
  const int tone = rowOf(1000, spectrogram.topHz(), GetParam().scale);
  const int high = rowOf(8000, spectrogram.topHz(), GetParam().scale);
  EXPECT_GT(levelNear(image, column(5500), tone), 200);
  // The same moment at another frequency; the next check keeps the frequency and moves to a moment
  // without the tone.
  EXPECT_LT(levelNear(image, column(5500), high), 100);
  EXPECT_LT(levelNear(image, column(7000), tone), 60);
}

INSTANTIATE_TEST_SUITE_P(Scales, ToneSpectrogram,
                         ::testing::Values(ScaleRow{"Linear", FrequencyScale::Linear},
                                           ScaleRow{"Logarithmic", FrequencyScale::Logarithmic}),
                         corvilen::testing_support::CaseName{});

// Scrolling far and wide never lets the tiles grow past the cap.
TEST(SpectrogramCache, StaysUnderItsCap) {
  QTemporaryDir folder;
  const QString path = folder.filePath("short.wav");
  ASSERT_EQ(testaudio::write(path, {.seconds = 2, .channels = 1, .tones = {}}), "");
  Spectrogram spectrogram(path);
  const std::size_t tileBytes =
      static_cast<std::size_t>(Spectrogram::kTileColumns) * Spectrogram::kBins;
  // Twenty more tiles than fit, so keeping them all would break the cap. If 64 fitted, tiles would
  // be 84 and the loop would ask for nine batches, 90 tiles in all.
  const int tiles = static_cast<int>(Spectrogram::kCacheBytes / tileBytes) + 20;
  for (int index = 0; index < tiles; index += 10) {
    std::vector<TileKey> keys;
    // No index repeats, so every key asks for a new tile.
    for (int i = index; i < index + 10; ++i) keys.push_back({1000, i});
    spectrogram.want(keys);
    spectrogram.waitIdle();
    spectrogram.tile(keys.front(), FrequencyScale::Linear);
    // Checked after each batch, not just at the end, so that a passing excess between batches
    // shows too.
    EXPECT_LE(spectrogram.cacheBytes(), Spectrogram::kCacheBytes);
  }
}

}  // namespace
