/*
 * Reads one audio stream with FFmpeg and hands it out as blocks of float samples, each with its
 * place in the stream. open() builds a State and installs it only once its checks have passed, so
 * the other methods take a null state_ to mean that nothing is open. next() pulls frames from the
 * decoder, feeds it packets when it asks for more, and has fill() turn a frame into a block.
 * seek() moves the demuxer and resets what next() carries between calls. Blocks point into buffers
 * the State owns, and failed stretches wait there for takeGaps().
 */
#include "TrackDecoder.h"

#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>

#include "MediaInput.h"
#include "StreamDecoder.h"

namespace corvilen::audio {

namespace {

constexpr int kMaximumSampleRate = 768000;
constexpr int kMaximumChannels = 64;

template <typename Sample>
float toFloat(Sample value);
template <>
float toFloat(std::uint8_t value) {
  // Unsigned samples are silent at 128: 0 becomes -1.0, 128 becomes 0 and 255 becomes 127/128,
  // about 0.992.
  return (static_cast<int>(value) - 128) / 128.0f;
}
template <>
float toFloat(std::int16_t value) {
  return value / 32768.0f;
}
template <>
float toFloat(std::int32_t value) {
  // The division runs in double and is rounded to float once; the largest value, 2147483647,
  // rounds to exactly 1.0.
  return static_cast<float>(value / 2147483648.0);
}
template <>
float toFloat(std::int64_t value) {
  return static_cast<float>(static_cast<double>(value) / 9223372036854775808.0);
}
template <>
float toFloat(double value) {
  return static_cast<float>(value);
}

}  // namespace

struct TrackDecoder::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int stream = -1;
  AVRational timeBase{1, 1000};
  std::int64_t startPts = 0;
  std::int64_t fileBytes = 0;
  std::int64_t nextSample = 0;  // where a frame without a time stamp goes
  // Set once no more packets can be read and the decoder has been sent its null packet; atEnd
  // follows when the decoder has nothing left to give.
  bool draining = false;
  bool atEnd = false;
  // One buffer per channel for samples that are not float already. block.planes points into them,
  // and the next converted frame overwrites them.
  std::vector<std::vector<float>> converted;
  std::vector<Gap> gaps;

  // Also runs for a half-built State when open() returns early; FFmpeg's free functions accept
  // pointers that are still null.
  ~State() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  // With a time base of 1/90000 and a startPts of 9000, pts 99000 gives 1000 ms.
  std::int64_t toMs(std::int64_t pts) const {
    return av_rescale_q(pts - startPts, timeBase, AVRational{1, 1000});
  }

  template <typename Sample>
  void convert(const AVFrame* source, bool planar, int channels, SampleBlock& block) {
    converted.resize(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c) {
      auto& out = converted[static_cast<std::size_t>(c)];
      out.resize(static_cast<std::size_t>(source->nb_samples));
      const auto* data = reinterpret_cast<const Sample*>(planar ? source->extended_data[c]
                                                                : source->extended_data[0]);
      // Interleaved data alternates between channels: in stereo, sample 3 of channel 1 is data[3 *
      // 2 + 1], element 7. Planar data has an array per channel, read straight through.
      const int step = planar ? 1 : channels;
      const int offset = planar ? 0 : c;
      for (int i = 0; i < source->nb_samples; ++i)
        out[static_cast<std::size_t>(i)] = toFloat<Sample>(data[i * step + offset]);
      block.planes[static_cast<std::size_t>(c)] = out.data();
    }
    block.stride = 1;
  }

  bool fill(SampleBlock& block) {
    const int channels = codec->ch_layout.nb_channels;
    // A frame whose channel count differs from the decoder's, or that holds no samples, is
    // refused, and next() goes on to the following one.
    if (channels != frame->ch_layout.nb_channels || frame->nb_samples <= 0) return false;
    block.channels = channels;
    block.count = frame->nb_samples;
    block.planes.assign(static_cast<std::size_t>(channels), nullptr);
    const std::int64_t pts = frame->best_effort_timestamp;
    // A time stamp wins over the running count, so a skipped packet does not shift what follows.
    // One second past startPts at 48000 Hz is sample 48000.
    block.firstSample = pts == AV_NOPTS_VALUE ? nextSample
                                              : av_rescale_q(pts - startPts, timeBase,
                                                             AVRational{1, codec->sample_rate});
    nextSample = block.firstSample + block.count;
    const auto format = static_cast<AVSampleFormat>(frame->format);
    switch (format) {
      case AV_SAMPLE_FMT_FLTP:
        // Float samples are not copied: the planes point into the frame itself, which the next
        // avcodec_receive_frame() clears.
        for (int c = 0; c < channels; ++c)
          block.planes[static_cast<std::size_t>(c)] =
              reinterpret_cast<const float*>(frame->extended_data[c]);
        block.stride = 1;
        return true;
      case AV_SAMPLE_FMT_FLT:
        for (int c = 0; c < channels; ++c)
          block.planes[static_cast<std::size_t>(c)] =
              reinterpret_cast<const float*>(frame->extended_data[0]) + c;
        block.stride = channels;
        return true;
      case AV_SAMPLE_FMT_U8:
      case AV_SAMPLE_FMT_U8P:
        convert<std::uint8_t>(frame, format == AV_SAMPLE_FMT_U8P, channels, block);
        return true;
      case AV_SAMPLE_FMT_S16:
      case AV_SAMPLE_FMT_S16P:
        convert<std::int16_t>(frame, format == AV_SAMPLE_FMT_S16P, channels, block);
        return true;
      case AV_SAMPLE_FMT_S32:
      case AV_SAMPLE_FMT_S32P:
        convert<std::int32_t>(frame, format == AV_SAMPLE_FMT_S32P, channels, block);
        return true;
      case AV_SAMPLE_FMT_S64:
      case AV_SAMPLE_FMT_S64P:
        convert<std::int64_t>(frame, format == AV_SAMPLE_FMT_S64P, channels, block);
        return true;
      case AV_SAMPLE_FMT_DBL:
      case AV_SAMPLE_FMT_DBLP:
        convert<double>(frame, format == AV_SAMPLE_FMT_DBLP, channels, block);
        return true;
      default:
        return false;
    }
  }
};

TrackDecoder::TrackDecoder() = default;
TrackDecoder::~TrackDecoder() = default;

// The old state goes first, so a failed open leaves nothing open rather than the previous file.
// The new State stays local until the end, and an early return frees it.
bool TrackDecoder::open(const QString& path) {
  state_.reset();
  error_.clear();
  noAudio_ = false;
  auto state = std::make_unique<State>();
  if (auto failure = media::openInput(path, &state->format)) {
    // The audio panel has always named a missing file as no file.
    if (failure.kind == media::OpenFailure::Kind::Missing)
      failure.kind = media::OpenFailure::Kind::NotAFile;
    error_ = media::cannotReadText("The audio of", path, failure);
    return false;
  }
  const QFileInfo info(path);
  state->fileBytes = info.size();
  const auto opening =
      media::openDecoder(state->format, AVMEDIA_TYPE_AUDIO, -1, &state->stream, &state->codec);
  if (opening.result == media::DecoderOpening::Result::NoStream) {
    noAudio_ = true;
    error_ = QString("No audio in %1.").arg(info.fileName());
    return false;
  }
  if (!opening.opened()) {
    error_ = QString("The audio of \"%1\" cannot be decoded.").arg(path);
    return false;
  }
  media::readOnlyStream(state->format, state->stream);
  const AVStream* stream = state->format->streams[state->stream];
  state->timeBase = stream->time_base;
  state->startPts = media::streamOrigin(stream);
  const int rate = state->codec->sample_rate;
  const int channels = state->codec->ch_layout.nb_channels;
  // The rate becomes a denominator in fill() and the channel count sizes its list of planes, so
  // both are bounded before any block is made.
  if (rate <= 0 || rate > kMaximumSampleRate || channels <= 0 || channels > kMaximumChannels) {
    error_ = QString("The audio of \"%1\" cannot be decoded: %2 channels at %3 Hz.")
                 .arg(path)
                 .arg(channels)
                 .arg(rate);
    return false;
  }
  state->frame = av_frame_alloc();
  state->packet = av_packet_alloc();
  if (!state->frame || !state->packet) {
    error_ = QString("Not enough memory to read the audio of \"%1\".").arg(path);
    return false;
  }
  state_ = std::move(state);
  return true;
}

int TrackDecoder::sampleRate() const { return state_ ? state_->codec->sample_rate : 0; }

int TrackDecoder::channels() const { return state_ ? state_->codec->ch_layout.nb_channels : 0; }

std::int64_t TrackDecoder::durationMs() const {
  if (!state_) return 0;
  const AVStream* stream = state_->format->streams[state_->stream];
  // The stream's own length is preferred; the container's, counted in AV_TIME_BASE units (5000000
  // is 5000 ms), stands in when the stream states none.
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    return av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000});
  if (state_->format->duration != AV_NOPTS_VALUE && state_->format->duration > 0)
    return state_->format->duration / (AV_TIME_BASE / 1000);
  return 0;
}

double TrackDecoder::bytesRead() const {
  if (!state_ || state_->fileBytes <= 0 || !state_->format->pb) return 0;
  // This is the demuxer's place in the file, not the decoder's, so it can fall back after a seek.
  // The clamp keeps the ratio in range if the file has grown since open() took its size.
  const std::int64_t at = avio_tell(state_->format->pb);
  return std::clamp(static_cast<double>(at) / static_cast<double>(state_->fileBytes), 0.0, 1.0);
}

void TrackDecoder::seek(std::int64_t ms) {
  if (!state_) return;
  State& s = *state_;
  const std::int64_t pts =
      s.startPts + av_rescale_q(std::max<std::int64_t>(0, ms), AVRational{1, 1000}, s.timeBase);
  // If the seek to pts fails, reading starts over from the beginning of the file.
  if (av_seek_frame(s.format, s.stream, pts, AVSEEK_FLAG_BACKWARD) < 0)
    av_seek_frame(s.format, -1, 0, AVSEEK_FLAG_BACKWARD);
  // Frames buffered from the old place would otherwise come out first, and a decoder that has been
  // drained takes no packets until it is flushed.
  avcodec_flush_buffers(s.codec);
  s.draining = false;
  s.atEnd = false;
  // Only a fallback for a frame without a time stamp; 2500 ms at 48000 Hz is sample 120000.
  s.nextSample = av_rescale(std::max<std::int64_t>(0, ms), s.codec->sample_rate, 1000);
}

bool TrackDecoder::next(SampleBlock& block) {
  if (!state_) return false;
  State& s = *state_;
  while (!s.atEnd) {
    const int received = avcodec_receive_frame(s.codec, s.frame);
    if (received == 0) {
      const bool filled = s.fill(block);
      if (filled) return true;
      continue;  // a frame of another shape than the stream's: skipped
    }
    if (received == AVERROR_EOF) {
      s.atEnd = true;
      break;
    }
    if (received != AVERROR(EAGAIN)) {
      // The decoder itself gave up: start it afresh on the next packet.
      avcodec_flush_buffers(s.codec);
      if (s.draining) {
        s.atEnd = true;
        break;
      }
    }
    // The decoder asks for input after the null packet, but there is none left to give; ending
    // here keeps the loop from reading and draining again.
    if (s.draining) {
      s.atEnd = true;
      break;
    }
    const int read = av_read_frame(s.format, s.packet);
    // Any read error counts as the end of the input, not just the end of the file. The null packet
    // makes the decoder hand over the frames it still holds.
    if (read < 0) {
      s.draining = true;
      avcodec_send_packet(s.codec, nullptr);
      continue;
    }
    if (s.packet->stream_index == s.stream) {
      const int sent = avcodec_send_packet(s.codec, s.packet);
      if (sent < 0 && sent != AVERROR(EAGAIN) && s.packet->pts != AV_NOPTS_VALUE) {
        // Decoding goes on after a bad packet; its stretch stays a gap.
        const std::int64_t length = s.packet->duration > 0 ? s.packet->duration : 0;
        Gap gap{s.toMs(s.packet->pts), s.toMs(s.packet->pts + length)};
        // A packet with no stated duration still leaves a visible gap: 100 to 100 becomes 100 to
        // 101.
        if (gap.toMs <= gap.fromMs) gap.toMs = gap.fromMs + 1;
        if (!s.gaps.empty() && s.gaps.back().toMs >= gap.fromMs)
          s.gaps.back().toMs = std::max(s.gaps.back().toMs, gap.toMs);
        else
          s.gaps.push_back(gap);
      }
    }
    // Packets of other streams come through here too; each must be released before the next read.
    av_packet_unref(s.packet);
  }
  return false;
}

std::vector<Gap> TrackDecoder::takeGaps() {
  if (!state_) return {};
  std::vector<Gap> gaps;
  // The swap leaves an empty list behind, so a gap is handed out once.
  gaps.swap(state_->gaps);
  return gaps;
}

QString clockText(std::int64_t ms) {
  // Hundredths are cut, not rounded: 3723456 ms is 372345 hundredths, shown as 1:02:03.45.
  const std::int64_t cs = std::max<std::int64_t>(0, ms) / 10;
  return QString("%1:%2:%3.%4")
      .arg(cs / 360000)
      .arg(cs / 6000 % 60, 2, 10, QChar('0'))
      .arg(cs / 100 % 60, 2, 10, QChar('0'))
      .arg(cs % 100, 2, 10, QChar('0'));
}

}  // namespace corvilen::audio
