#include "AssRenderer.h"

extern "C" {
#include <ass/ass.h>
}

#include <algorithm>
#include <stdexcept>

namespace corvilen::preview {

namespace {

// libass reports through this callback; its chatter about fonts is of no
// use to a subtitler, so only errors are kept for the developer's stderr.
void assMessage(int level, const char* format, va_list args, void*) {
  if (level > 1) return;
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
}

}  // namespace

AssRenderer::AssRenderer() {
  library_ = ass_library_init();
  if (!library_) throw std::runtime_error("The subtitle renderer could not be started.");
  ass_set_message_cb(library_, assMessage, nullptr);
  renderer_ = ass_renderer_init(library_);
  if (!renderer_) {
    ass_library_done(library_);
    throw std::runtime_error("The subtitle renderer could not be started.");
  }
  // Fonts come from fontconfig, as they do for mpv on the viewer's machine.
  ass_set_fonts(renderer_, nullptr, "sans-serif", ASS_FONTPROVIDER_FONTCONFIG, nullptr, 1);
  newTrack();
}

AssRenderer::~AssRenderer() {
  if (track_) ass_free_track(track_);
  ass_renderer_done(renderer_);
  ass_library_done(library_);
}

void AssRenderer::newTrack() {
  if (track_) ass_free_track(track_);
  track_ = ass_new_track(library_);
  if (!track_) throw std::runtime_error("The subtitle renderer ran out of memory.");
  if (!header_.empty())
    ass_process_codec_private(track_, header_.data(), static_cast<int>(header_.size()));
  events_.clear();
}

void AssRenderer::setHeader(const std::string& assHeader) {
  if (assHeader == header_) return;
  header_ = assHeader;
  newTrack();
}

void AssRenderer::setEvents(const std::vector<std::string>& dialogueLines) {
  if (dialogueLines == events_) return;
  ass_flush_events(track_);
  for (const std::string& line : dialogueLines) {
    std::string withEnd = line;
    withEnd += '\n';
    ass_process_data(track_, withEnd.data(), static_cast<int>(withEnd.size()));
  }
  events_ = dialogueLines;
}

QSize AssRenderer::playResolution() const {
  const int width = track_->PlayResX > 0 ? track_->PlayResX : 640;
  const int height = track_->PlayResY > 0 ? track_->PlayResY : 480;
  return {width, height};
}

bool AssRenderer::renderOnto(QImage& target, long long milliseconds, QSize storage) {
  if (target.isNull()) return false;
  if (storage.isEmpty()) storage = playResolution();
  if (target.size() != frameSize_) {
    frameSize_ = target.size();
    ass_set_frame_size(renderer_, frameSize_.width(), frameSize_.height());
  }
  if (storage != storageSize_) {
    storageSize_ = storage;
    ass_set_storage_size(renderer_, storage.width(), storage.height());
  }
  if (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32 &&
      target.format() != QImage::Format_ARGB32_Premultiplied)
    target = target.convertToFormat(QImage::Format_RGB32);

  int change = 0;
  const ASS_Image* image = ass_render_frame(renderer_, track_, milliseconds, &change);
  bool drew = false;
  const int width = target.width();
  const int height = target.height();
  for (; image; image = image->next) {
    if (image->w <= 0 || image->h <= 0) continue;
    // The colour is RGBA with the alpha byte inverted (0 = opaque).
    const unsigned red = image->color >> 24;
    const unsigned green = (image->color >> 16) & 0xFF;
    const unsigned blue = (image->color >> 8) & 0xFF;
    const unsigned opacity = 255 - (image->color & 0xFF);
    if (opacity == 0) continue;
    const int x0 = std::max(0, image->dst_x);
    const int y0 = std::max(0, image->dst_y);
    const int x1 = std::min(width, image->dst_x + image->w);
    const int y1 = std::min(height, image->dst_y + image->h);
    for (int y = y0; y < y1; ++y) {
      const unsigned char* coverage =
          image->bitmap + static_cast<std::ptrdiff_t>(y - image->dst_y) * image->stride;
      auto* row = reinterpret_cast<QRgb*>(target.scanLine(y));
      for (int x = x0; x < x1; ++x) {
        const unsigned alpha = coverage[x - image->dst_x] * opacity / 255;
        if (alpha == 0) continue;
        const QRgb pixel = row[x];
        const unsigned keep = 255 - alpha;
        row[x] = qRgb((qRed(pixel) * keep + red * alpha) / 255,
                      (qGreen(pixel) * keep + green * alpha) / 255,
                      (qBlue(pixel) * keep + blue * alpha) / 255);
        drew = true;
      }
    }
  }
  return drew;
}

}  // namespace corvilen::preview
