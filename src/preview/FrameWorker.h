// The video's pictures, decoded and scaled on the picture thread. Requests
// go into a one-place mailbox: a newer request replaces one not yet begun,
// so a burst of slider moves decodes only the last. Each request carries
// the player's version; a picture whose version a newer request has passed
// is dropped, never delivered.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "VideoSource.h"

namespace corvilen::preview {

struct FrameRequest {
  unsigned long long version = 0;
  long long milliseconds = 0;
  QSize size;
};

struct DecodedFrame {
  unsigned long long version = 0;
  long long milliseconds = 0;  // the time asked for
  QImage image;                // null past the end or on a decoding failure
  VideoSource::FrameSpan span;
};

class FrameWorker : public QObject {
  Q_OBJECT
 public:
  // deliver runs on the picture thread with each picture that is not stale.
  explicit FrameWorker(std::function<void(DecodedFrame)> deliver);
  ~FrameWorker() override;

  // From any thread.
  void post(const FrameRequest& request);
  // The source to read from now on (null: none); from any thread.
  void setSource(std::shared_ptr<VideoSource> source);

 private:
  void drain();

  std::function<void(DecodedFrame)> deliver_;
  std::mutex mutex_;
  std::optional<FrameRequest> pending_;
  std::shared_ptr<VideoSource> source_;         // guarded by mutex_
  std::shared_ptr<VideoSource> workingSource_;  // the picture thread's own
  std::atomic<unsigned long long> newest_{0};
};

}  // namespace corvilen::preview
