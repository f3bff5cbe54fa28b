#include "FrameWorker.h"

#include <QMetaObject>

namespace corvilen::preview {

FrameWorker::FrameWorker(std::function<void(DecodedFrame)> deliver)
    : deliver_(std::move(deliver)) {}

FrameWorker::~FrameWorker() = default;

void FrameWorker::post(const FrameRequest& request) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    wake = !pending_.has_value();
    pending_ = request;
  }
  unsigned long long newest = newest_.load();
  while (request.version > newest && !newest_.compare_exchange_weak(newest, request.version)) {
  }
  if (wake) QMetaObject::invokeMethod(this, &FrameWorker::drain, Qt::QueuedConnection);
}

void FrameWorker::setSource(std::shared_ptr<VideoSource> source) {
  std::lock_guard lock(mutex_);
  source_ = std::move(source);
}

void FrameWorker::drain() {
  FrameRequest request;
  {
    std::lock_guard lock(mutex_);
    if (!pending_) return;
    request = *pending_;
    pending_.reset();
    workingSource_ = source_;
  }
  if (request.version < newest_.load()) return;  // passed already
  DecodedFrame result;
  result.version = request.version;
  result.milliseconds = request.milliseconds;
  if (workingSource_ && workingSource_->isOpen()) {
    result.image = workingSource_->frameAt(request.milliseconds, request.size);
    result.span = workingSource_->shownFrame();
  }
  // A newer version asked for meanwhile makes this picture stale.
  if (result.version < newest_.load()) return;
  deliver_(std::move(result));
}

}  // namespace corvilen::preview
