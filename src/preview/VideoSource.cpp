#include "VideoSource.h"

#include "MediaInput.h"
#include "StreamDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

namespace corvilen::preview {

namespace {

// A seek lands on a key frame; a broken or odd file may still make the
// decoder read far. Past this many packets the frame is given up.
constexpr int kMaximumPacketsPerSeek = 3000;
constexpr int kMaximumSide = 8192;
constexpr long long kMaximumPixels = 1LL * kMaximumSide * kMaximumSide;
// Above 4K each decoding thread would hold a picture of its own; such a file
// is decoded by one thread, so that it holds only the pictures it refers to.
constexpr long long kFrameThreadsUpToPixels = 3840LL * 2160;
// Moving forward by less than this decodes on instead of seeking.
constexpr long long kDecodeOnWindowMs = 1000;

}  // namespace

struct VideoSource::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* shown = nullptr;  // the last frame at or before the asked time
  AVFrame* ahead = nullptr;  // the frame after it, once decoded
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  int stream = -1;
  AVRational timeBase{1, 1000};
  long long frameTicks = 1;  // one frame's length in timeBase units
  long long shownPts = AV_NOPTS_VALUE;
  long long shownTicks = 1;  // the shown frame's length, when no later frame is known
  long long aheadPts = AV_NOPTS_VALUE;
  bool atEnd = false;
  bool haveShown = false;
  bool haveAhead = false;

  ~State() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&ahead);
    av_frame_free(&shown);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  long long toPts(long long milliseconds) const {
    return av_rescale_q(milliseconds, AVRational{1, 1000}, timeBase);
  }
  long long toMilliseconds(long long pts) const {
    return av_rescale_q(pts, timeBase, AVRational{1, 1000});
  }

  void seek(long long pts) {
    av_seek_frame(format, stream, pts, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec);
    haveShown = false;
    haveAhead = false;
    shownPts = AV_NOPTS_VALUE;
    atEnd = false;
  }

  void show(AVFrame* source, long long pts) {
    shownTicks = source->pkt_duration > 0 ? source->pkt_duration : frameTicks;
    av_frame_unref(shown);
    av_frame_move_ref(shown, source);
    shownPts = pts;
    haveShown = true;
  }

  // The frame on screen at pts is already decoded.
  bool holds(long long pts) const {
    if (!haveShown || pts < shownPts) return false;
    return haveAhead ? pts < aheadPts : atEnd;
  }

  // Decodes until a frame later than pts turns up (kept as ahead) or the
  // file ends; the frames at or before pts replace shown one by one.
  bool decodeTo(long long pts) {
    if (haveAhead) {
      if (aheadPts > pts && haveShown) return true;
      haveAhead = false;
      show(ahead, aheadPts);
    }
    int packets = 0;
    while (!atEnd) {
      int received = avcodec_receive_frame(codec, frame);
      if (received == 0) {
        const long long framePts = frame->best_effort_timestamp == AV_NOPTS_VALUE
                                       ? shownPts
                                       : frame->best_effort_timestamp;
        if (framePts != AV_NOPTS_VALUE && framePts > pts && haveShown) {
          av_frame_unref(ahead);
          av_frame_move_ref(ahead, frame);
          aheadPts = framePts;
          haveAhead = true;
          return true;
        }
        show(frame, framePts == AV_NOPTS_VALUE ? 0 : framePts);
        continue;
      }
      if (received == AVERROR_EOF) {
        atEnd = true;
        break;
      }
      if (received != AVERROR(EAGAIN)) return haveShown;
      if (++packets > kMaximumPacketsPerSeek) return haveShown;
      const int read = av_read_frame(format, packet);
      if (read < 0) {
        avcodec_send_packet(codec, nullptr);  // drain what the decoder holds
        continue;
      }
      if (packet->stream_index == stream) {
        // A frame that a later one at or before the time replaces on screen
        // is decoded only when other frames refer to it.
        const long long length = packet->duration > 0 ? packet->duration : frameTicks;
        const bool replaced = packet->pts != AV_NOPTS_VALUE && packet->pts + length <= pts;
        codec->skip_frame = replaced ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        avcodec_send_packet(codec, packet);
      }
      av_packet_unref(packet);
    }
    return haveShown;
  }
};

VideoSource::VideoSource() = default;
VideoSource::~VideoSource() = default;

bool VideoSource::isOpen() const { return state_ != nullptr; }

void VideoSource::close() {
  state_.reset();
  path_.clear();
}

bool VideoSource::open(const QString& path) {
  close();
  error_.clear();
  auto state = std::make_unique<State>();
  if (const auto failure = media::openInput(path, &state->format)) {
    error_ = media::cannotReadText("The video", path, failure);
    return false;
  }
  const QString noVideo = QString("The file \"%1\" holds no video that can be decoded.").arg(path);
  const auto opening = media::openDecoder(
      state->format, AVMEDIA_TYPE_VIDEO, -1, &state->stream, &state->codec,
      [&](const AVStream& stream, AVCodecContext& codec) {
        // A cover picture in a sound file is no video to play.
        if (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) {
          error_ = noVideo;
          return false;
        }
        // A file may claim any picture size; past 8K the memory a frame
        // takes is not worth the risk. Said before the decoder allocates
        // anything.
        const long long pixels = 1LL * stream.codecpar->width * stream.codecpar->height;
        if (pixels > kMaximumPixels) {
          error_ = QString(
                       "The video \"%1\" is too large: %2 x %3 pixels, more than the %4 x %4 "
                       "that the preview shows.")
                       .arg(path)
                       .arg(stream.codecpar->width)
                       .arg(stream.codecpar->height)
                       .arg(kMaximumSide);
          return false;
        }
        codec.thread_count = pixels > kFrameThreadsUpToPixels ? 1 : 0;  // 0: as many as cores
        codec.max_pixels = kMaximumPixels;
        return true;
      });
  switch (opening.result) {
    case media::DecoderOpening::Result::Opened:
      break;
    case media::DecoderOpening::Result::NoStream:
      error_ = noVideo;
      return false;
    case media::DecoderOpening::Result::Refused:
      return false;
    case media::DecoderOpening::Result::NotDecodable:
      error_ = opening.code < 0 ? QString("The video \"%1\" cannot be decoded: %2.")
                                      .arg(path, media::ffmpegError(opening.code))
                                : QString("The video \"%1\" cannot be decoded.").arg(path);
      return false;
  }
  if (state->codec->width <= 0 || state->codec->height <= 0) {
    error_ = QString("The video \"%1\" cannot be decoded: no picture size.").arg(path);
    return false;
  }
  AVStream* stream = state->format->streams[state->stream];
  state->timeBase = stream->time_base;
  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
  if (rate.num > 0 && rate.den > 0)
    state->frameTicks = std::max<long long>(1, av_rescale_q(1, av_inv_q(rate), state->timeBase));
  state->frame = av_frame_alloc();
  state->shown = av_frame_alloc();
  state->ahead = av_frame_alloc();
  state->packet = av_packet_alloc();
  if (!state->frame || !state->shown || !state->ahead || !state->packet) {
    error_ = QString("Not enough memory to read the video \"%1\".").arg(path);
    return false;
  }
  state->seek(0);
  // A file that opens but yields no picture is no use under the subtitles.
  if (!state->decodeTo(0)) {
    error_ = QString("The video \"%1\" cannot be decoded.").arg(path);
    return false;
  }
  state_ = std::move(state);
  path_ = path;
  return true;
}

double VideoSource::frameRate() const {
  if (!state_) return 25.0;
  const AVStream* stream = state_->format->streams[state_->stream];
  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) return 25.0;
  const double value = av_q2d(rate);
  return value >= 1.0 && value <= 240.0 ? value : 25.0;
}

QSize VideoSource::frameSize() const {
  if (!state_) return {};
  return {state_->codec->width, state_->codec->height};
}

QSize VideoSource::displaySize() const {
  if (!state_) return {};
  const QSize stored = frameSize();
  AVRational aspect = av_guess_sample_aspect_ratio(
      state_->format, state_->format->streams[state_->stream], nullptr);
  // A missing or absurd ratio (a broken header) shows the pixels square.
  if (aspect.num <= 0 || aspect.den <= 0 || av_q2d(aspect) < 0.1 || av_q2d(aspect) > 10)
    return stored;
  const long long width = av_rescale(stored.width(), aspect.num, aspect.den);
  return {static_cast<int>(std::clamp<long long>(width, 1, 4 * 8192)), stored.height()};
}

VideoSource::FrameSpan VideoSource::shownFrame() const {
  if (!state_ || !state_->haveShown) return {};
  const State& s = *state_;
  const AVStream* stream = s.format->streams[s.stream];
  const long long origin = media::streamOrigin(stream);
  const long long next = s.haveAhead ? s.aheadPts : s.shownPts + s.shownTicks;
  const auto micro = [&](long long pts) {
    return av_rescale_q_rnd(pts - origin, s.timeBase, AVRational{1, 1000000},
                            static_cast<AVRounding>(AV_ROUND_DOWN));
  };
  return {micro(s.shownPts), micro(std::max(next, s.shownPts + 1))};
}

std::vector<long long> VideoSource::keyFrameTimes(const QString& path,
                                                  const std::function<bool()>& stop) {
  std::vector<long long> times;
  AVFormatContext* format = nullptr;
  if (media::openInput(path, &format)) return times;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index >= 0) {
    AVStream* stream = format->streams[index];
    const long long origin = media::streamOrigin(stream);
    const auto milliseconds = [&](long long pts) {
      return av_rescale_q(pts - origin, stream->time_base, AVRational{1, 1000});
    };
    // A container with an index (MP4, MOV) lists its key frames there;
    // anything else is read packet by packet, without decoding.
    const int entries = avformat_index_get_entries_count(stream);
    for (int entry = 0; entry < entries; ++entry) {
      const AVIndexEntry* at = avformat_index_get_entry(stream, entry);
      if (at && (at->flags & AVINDEX_KEYFRAME)) times.push_back(milliseconds(at->timestamp));
    }
    if (times.size() < 2) {
      times.clear();
      media::readOnlyStream(format, index);
      AVPacket* packet = av_packet_alloc();
      while (packet && !stop() && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && (packet->flags & AV_PKT_FLAG_KEY) &&
            packet->pts != AV_NOPTS_VALUE)
          times.push_back(milliseconds(packet->pts));
        av_packet_unref(packet);
      }
      av_packet_free(&packet);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
  }
  avformat_close_input(&format);
  return times;
}

long long VideoSource::durationMilliseconds() const {
  if (!state_ || state_->format->duration == AV_NOPTS_VALUE) return 0;
  return state_->format->duration / (AV_TIME_BASE / 1000);
}

QImage VideoSource::frameAt(long long milliseconds, QSize size) {
  if (!state_) return {};
  State& s = *state_;
  const AVStream* stream = s.format->streams[s.stream];
  const long long start = media::streamOrigin(stream);
  const long long pts = start + s.toPts(std::max(0LL, milliseconds));

  // Playing forward (or asking again for the frame on screen) decodes on;
  // anything else seeks to the key frame before the time.
  if (!s.holds(pts)) {
    const bool decodeOn = s.haveShown && pts > s.shownPts && !s.atEnd &&
                          pts - s.shownPts <= s.toPts(kDecodeOnWindowMs);
    if (!decodeOn) s.seek(pts);
    if (!s.decodeTo(pts)) return {};
  }
  if (s.atEnd && !s.haveAhead && s.toMilliseconds(pts - s.shownPts) > 1000)
    return {};  // well past the last frame

  const AVFrame* frame = s.shown;
  const QSize target = size.isEmpty() ? QSize(frame->width, frame->height) : size;
  s.scaler = sws_getCachedContext(
      s.scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
      target.width(), target.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!s.scaler) return {};
  QImage image(target, QImage::Format_RGB32);
  uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
  sws_scale(s.scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
  return image;
}

}  // namespace corvilen::preview
