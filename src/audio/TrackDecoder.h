// One audio stream of a media file, decoded a frame at a time into float
// samples. A file can be anything: only plain local files are read, the
// stream's shape is checked when it opens, and a packet that fails to decode
// is reported as a gap while decoding goes on.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvilen::audio {

// Decoded samples: planes[c][i * stride] is sample i of channel c.
struct SampleBlock {
  // The block's first sample, counted from the stream's start at sampleRate().
  std::int64_t firstSample = 0;
  int count = 0;
  int channels = 0;
  int stride = 1;
  std::vector<const float*> planes;
};

// A stretch of the stream that could not be decoded, in milliseconds.
struct Gap {
  std::int64_t fromMs = 0;
  std::int64_t toMs = 0;
  bool operator==(const Gap&) const = default;
};

class TrackDecoder {
 public:
  TrackDecoder();
  ~TrackDecoder();
  TrackDecoder(const TrackDecoder&) = delete;
  TrackDecoder& operator=(const TrackDecoder&) = delete;

  // Opens the file's best audio stream; false with errorText() set when it
  // cannot, and hasNoAudio() when the file reads but holds no audio.
  bool open(const QString& path);
  QString errorText() const { return error_; }
  bool hasNoAudio() const { return noAudio_; }

  int sampleRate() const;
  int channels() const;
  // The stream's length as the file states it; 0 when it does not.
  std::int64_t durationMs() const;
  // How far reading has come through the file, 0 to 1.
  double bytesRead() const;

  // Goes back to the packet before ms; the next blocks start there.
  void seek(std::int64_t ms);
  // The next decoded samples; false at the end of the stream. The block
  // stays valid until the next call.
  bool next(SampleBlock& block);
  // Stretches that failed to decode since the last call.
  std::vector<Gap> takeGaps();

 private:
  struct State;
  std::unique_ptr<State> state_;
  QString error_;
  bool noAudio_ = false;
};

// Milliseconds as H:MM:SS.cc, for notes.
QString clockText(std::int64_t ms);

}  // namespace corvilen::audio
