/*
 * Reads a video from packets to a list of cut frame numbers in one pass on the calling thread.
 * Packets go to the decoder, decoded frames into a libavfilter graph built at the first of them,
 * and scored frames out of it as small luma thumbnails. A filter with a short memory holds a
 * high-scoring frame back until later pictures have had time to match the one before it. The end
 * matters in order: decoder, graph and then waiting candidates are flushed, or the last cuts would
 * be lost.
 */
#include "ShotChanges.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>

#include "MediaInput.h"
#include "StreamDecoder.h"

namespace corvilen::audio {

namespace {

// The small picture a flash is recognised by: every kThumbStep-th luma
// sample of every kThumbStep-th row.
constexpr int kThumbStep = 8;
// A picture this close to the one before a change (scdet's scale, 0 to
// 100) is the same shot come back.
constexpr double kSameShot = 4.0;

struct Thumb {
  long long frame = 0;
  std::vector<std::uint8_t> luma;
};

// Reads plane 0 as 8-bit luma, which the graph's format filter guarantees; a frame straight from
// the decoder might be 10-bit or RGB.
Thumb thumbOf(const AVFrame* frame, long long number) {
  Thumb thumb{number, {}};
  // An upper bound, so the pushes below don't reallocate: 1920x1080 reserves 241 x 136 and fills
  // 240 x 135.
  thumb.luma.reserve(
      static_cast<std::size_t>((frame->width / kThumbStep + 1) * (frame->height / kThumbStep + 1)));
  for (int y = 0; y < frame->height; y += kThumbStep) {
    // Rows lie linesize bytes apart, which may exceed the width through padding.
    const std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
    for (int x = 0; x < frame->width; x += kThumbStep) thumb.luma.push_back(row[x]);
  }
  return thumb;
}

// Mean absolute difference on scdet's scale.
double difference(const Thumb& a, const Thumb& b) {
  // Thumbnails of different sizes count as wholly different, so a change of picture size can't
  // pass for a return. The empty case also keeps the division below from zero.
  if (a.luma.size() != b.luma.size() || a.luma.empty()) return 100;
  long long sum = 0;
  for (std::size_t i = 0; i < a.luma.size(); ++i) sum += std::abs(int{a.luma[i]} - int{b.luma[i]});
  // A mean difference of 10 levels gives 1000 / 255 = 3.92, still the same shot under kSameShot;
  // 11 levels give 4.31, a different one.
  return static_cast<double>(sum) * 100.0 / (255.0 * static_cast<double>(a.luma.size()));
}

// Owns the FFmpeg objects, so that each early return of detectShotChanges frees what was made so
// far. The free functions accept pointers that are still null.
struct Resources {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFilterGraph* graph = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* filtered = nullptr;
  AVPacket* packet = nullptr;
  ~Resources() {
    av_packet_free(&packet);
    av_frame_free(&filtered);
    av_frame_free(&frame);
    avfilter_graph_free(&graph);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

// Candidates wait until a fifth of a second has shown whether the picture
// came back.
class FlashFilter {
 public:
  FlashFilter(double threshold, long long patience) : threshold_(threshold), patience_(patience) {}

  // Expects rising frame numbers. Returns are looked for before waiting candidates are confirmed,
  // so a picture matching on the very frame that ends the wait still drops its candidate.
  void frame(Thumb thumb, double score, std::vector<long long>& cuts) {
    // A candidate whose picture came back is dropped with every candidate
    // after it up to the return.
    if (!pending_.empty()) {
      // The search runs from the oldest candidate, so the earliest match takes the most later ones
      // with it.
      for (std::size_t i = 0; i < pending_.size(); ++i) {
        if (difference(thumb, pending_[i].before) < kSameShot) {
          pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i), pending_.end());
          break;
        }
      }
    }
    // With a patience of 5, a candidate at frame 100 is confirmed once frame 106 arrives, as 106 -
    // 100 exceeds 5.
    while (!pending_.empty() && thumb.frame - pending_.front().frame > patience_) {
      cuts.push_back(pending_.front().frame);
      pending_.pop_front();
    }
    // The first frame has no picture before it to compare with, so it can't become a candidate.
    // last_ is copied here before the next line replaces it.
    if (score > threshold_ && !last_.luma.empty()) pending_.push_back({thumb.frame, last_});
    last_ = std::move(thumb);
  }

  // No more pictures will come, so candidates still waiting are taken as cuts.
  void finish(std::vector<long long>& cuts) {
    for (const Pending& p : pending_) cuts.push_back(p.frame);
    pending_.clear();
  }

 private:
  struct Pending {
    long long frame;
    Thumb before;
  };
  double threshold_;
  long long patience_;
  Thumb last_;
  std::deque<Pending> pending_;
};

// A missing key reads as 0, which is no change even at a threshold of 0, since the score must
// exceed it.
double metadataNumber(const AVFrame* frame, const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(frame->metadata, key, nullptr, 0);
  return entry ? std::atof(entry->value) : 0.0;
}

}  // namespace

// Dividing by 5.0 keeps fractions: 73 gives 5.4. Values out of range are clamped, so 150 acts as
// 100.
double scdetThreshold(int sensitivity) { return (100 - std::clamp(sensitivity, 0, 100)) / 5.0; }

ShotChangeResult detectShotChanges(const QString& path, int sensitivity,
                                   const std::atomic<bool>* stop,
                                   const std::function<void(double)>& progress) {
  // This level holds for the whole process, not just this call.
  av_log_set_level(AV_LOG_QUIET);
  // The status starts as Failed, so the error returns below need set only the text.
  ShotChangeResult result;
  const QFileInfo info(path);
  Resources r;
  const media::OpenFailure failure = media::openInput(path, &r.format);
  if (failure) {
    result.errorText = media::cannotReadText("The video of", path, failure);
    return result;
  }
  bool coverPicture = false;
  int index = -1;
  const media::DecoderOpening opening = media::openDecoder(
      r.format, AVMEDIA_TYPE_VIDEO, -1, &index, &r.codec,
      [&coverPicture](const AVStream& stream, AVCodecContext& codec) {
        // Cover art is a still stored as a video stream. Noting it here makes the answer NoVideo
        // rather than a decoding failure.
        if (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) {
          coverPicture = true;
          return false;
        }
        if (codec.width <= 0 || codec.height <= 0 || codec.width > 16384 || codec.height > 16384)
          return false;
        // As many threads as the ffmpeg program takes.
        codec.thread_count = 0;
        codec.thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        return true;
      });
  if (opening.result == media::DecoderOpening::Result::NoStream || coverPicture) {
    result.status = ShotChangeResult::Status::NoVideo;
    result.errorText = QString("No video in %1.").arg(info.fileName());
    return result;
  }
  if (!opening.opened()) {
    result.errorText = QString("The video of \"%1\" cannot be decoded.").arg(path);
    return result;
  }
  media::readOnlyStream(r.format, index);
  AVStream* stream = r.format->streams[index];
  AVRational rational = stream->avg_frame_rate;
  if (rational.num <= 0 || rational.den <= 0) rational = stream->r_frame_rate;
  if (rational.num > 0 && rational.den > 0)
    result.rate = frameRateOfNumber(av_q2d(rational)).value_or(FrameRate{});
  const double fps = result.rate.value();

  r.graph = avfilter_graph_alloc();
  r.frame = av_frame_alloc();
  r.filtered = av_frame_alloc();
  r.packet = av_packet_alloc();
  if (!r.graph || !r.frame || !r.filtered || !r.packet) {
    result.errorText = QString("Not enough memory to read the video of \"%1\".").arg(path);
    return result;
  }
  r.graph->nb_threads = 1;
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;
  AVFilterInOut* outputs = nullptr;
  AVFilterInOut* inputs = nullptr;
  // Waits for a decoded frame because the buffer source must be told the actual size and pixel
  // format. The graph owns both end filters and frees them with itself.
  const auto buildGraph = [&](const AVFrame* first) -> bool {
    const AVRational timeBase = stream->time_base;
    const QByteArray arguments =
        QString("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:pixel_aspect=1/1")
            .arg(first->width)
            .arg(first->height)
            .arg(first->format)
            .arg(timeBase.num)
            .arg(timeBase.den)
            .toLatin1();
    if (avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in",
                                     arguments.constData(), nullptr, r.graph) < 0 ||
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                     nullptr, r.graph) < 0)
      return false;
    // 8-bit planes with luma first, for scdet and for the flash test alike.
    const QByteArray chain =
        QString(
            "format=pix_fmts=yuv420p|yuvj420p|yuv422p|yuvj422p|yuv444p|yuvj444p|gray,"
            "scdet=threshold=%1:sc_pass=0")
            .arg(scdetThreshold(sensitivity), 0, 'f', 3)
            .toLatin1();
    outputs = avfilter_inout_alloc();
    inputs = avfilter_inout_alloc();
    if (!outputs || !inputs) return false;
    // The names are seen from the chain: the source's output feeds its "in", and its "out" feeds
    // the sink. They are duplicated because avfilter_inout_free frees them.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    const bool built =
        avfilter_graph_parse_ptr(r.graph, chain.constData(), &inputs, &outputs, nullptr) >= 0 &&
        avfilter_graph_config(r.graph, nullptr) >= 0;
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    return built;
  };

  // A fifth of a second in frames, but at least 3: 25 fps gives 5, while 10 fps would give 2 and
  // is raised to 3.
  FlashFilter flashes(scdetThreshold(sensitivity), std::max<long long>(3, std::llround(fps / 5)));
  const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  const double duration = r.format->duration > 0 ? r.format->duration / double(AV_TIME_BASE) : 0;
  long long counted = 0;
  // At -1, frame 0 passes the test below, and a first frame timed before the start is raised to 0.
  long long lastNumber = -1;
  bool graphReady = false;
  double lastProgress = -1;

  const auto drainSink = [&]() -> bool {
    while (av_buffersink_get_frame(sink, r.filtered) >= 0) {
      long long number = counted++;
      // Time gives the number, so dropped frames leave gaps instead of shifting later cuts. At a
      // time base of 1/90000 and 25 fps, 7200 ticks are 0.08 s, frame 2. The plain count serves
      // frames without a time.
      if (r.filtered->pts != AV_NOPTS_VALUE)
        number = std::llround(static_cast<double>(r.filtered->pts - start) *
                              av_q2d(stream->time_base) * fps);
      // Frames out of order or repeated keep the count going.
      if (number <= lastNumber) number = lastNumber + 1;
      lastNumber = number;
      flashes.frame(thumbOf(r.filtered, number), metadataNumber(r.filtered, "lavfi.scd.score"),
                    result.cuts);
      av_frame_unref(r.filtered);
      if (progress && duration > 0) {
        const double done = std::min(1.0, number / fps / duration);
        if (done - lastProgress >= 0.01) {
          lastProgress = done;
          progress(done);
        }
      }
    }
    return true;
  };
  // A null frame flushes the graph; if no frame was ever decoded there is no graph, and nothing to
  // flush.
  const auto push = [&](AVFrame* frame) -> bool {
    if (!graphReady) {
      if (!frame) return true;
      if (!buildGraph(frame)) return false;
      graphReady = true;
    }
    if (frame) frame->pts = frame->best_effort_timestamp;
    // KEEP_REF leaves the caller's reference in place, so receive() unreferences the frame itself.
    if (av_buffersrc_add_frame_flags(source, frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) return false;
    return drainSink();
  };
  // Empties the decoder after each packet, so that it has room for the next. False means the graph
  // failed, not the decoder.
  const auto receive = [&]() -> bool {
    while (true) {
      const int got = avcodec_receive_frame(r.codec, r.frame);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return true;  // a damaged frame is skipped; the shots go on
      const bool pushed = push(r.frame);
      av_frame_unref(r.frame);
      if (!pushed) return false;
    }
  };

  bool failed = false;
  while (!failed) {
    if (stop && stop->load()) {
      result.status = ShotChangeResult::Status::Stopped;
      return result;
    }
    const int read = av_read_frame(r.format, r.packet);
    // End of file and a read error both end the loop; the frames read so far still give a result.
    if (read < 0) break;
    if (r.packet->stream_index == index) {
      avcodec_send_packet(r.codec, r.packet);
      failed = !receive();
    }
    av_packet_unref(r.packet);
  }
  if (!failed) {
    // A null packet makes the decoder give up the frames it holds back for reordering and
    // threading.
    avcodec_send_packet(r.codec, nullptr);
    failed = !receive();
  }
  if (!failed && graphReady) failed = !push(nullptr);
  if (failed) {
    result.errorText = QString("The video of \"%1\" cannot be decoded.").arg(path);
    return result;
  }
  flashes.finish(result.cuts);
  // A change at the very first frame is the video starting.
  std::erase(result.cuts, 0);
  std::sort(result.cuts.begin(), result.cuts.end());
  result.cuts.erase(std::unique(result.cuts.begin(), result.cuts.end()), result.cuts.end());
  result.status = ShotChangeResult::Status::Done;
  if (progress) progress(1);
  return result;
}

}  // namespace corvilen::audio
