#include "AudioDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

#include "MediaInput.h"
#include "StreamDecoder.h"

namespace corvilen::preview {

namespace {

// Past this many packets without a sound frame the stream is taken as ended.
constexpr int kMaximumPacketsPerRefill = 3000;
// A gap in the stamps is filled with silence up to this long; anything
// longer is a broken stamp and is played on without the gap.
constexpr long long kMaximumGapSeconds = 10;

QString describe(const AVStream* stream, int number) {
  QString label = QString::number(number) + ":";
  const AVDictionaryEntry* language = av_dict_get(stream->metadata, "language", nullptr, 0);
  const AVDictionaryEntry* title = av_dict_get(stream->metadata, "title", nullptr, 0);
  if (title) label += ' ' + QString::fromUtf8(title->value) + ',';
  if (language) label += ' ' + QString::fromUtf8(language->value) + ',';
  const AVCodecDescriptor* codec = avcodec_descriptor_get(stream->codecpar->codec_id);
  if (codec) label += ' ' + QString::fromUtf8(codec->name) + ',';
  label += QString(" %1 channels, %2 Hz")
               .arg(stream->codecpar->ch_layout.nb_channels)
               .arg(stream->codecpar->sample_rate);
  return label;
}

}  // namespace

struct AudioDecoder::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int stream = -1;
  AVRational timeBase{1, 1000};
  long long origin = 0;  // the stream's first time stamp
  AVChannelLayout outLayout{};
  AVSampleFormat outFormat = AV_SAMPLE_FMT_S16;
  int bytesPerFrame = 4;
  std::vector<uint8_t> pending;  // converted samples not yet read
  size_t pendingAt = 0;
  long long wantedSample = 0;  // output sample the next read begins with
  bool synced = false;         // the pending samples start at wantedSample
  bool drained = false;        // decoder flushed at the end of the file
  bool ended = false;

  ~State() {
    swr_free(&resampler);
    av_channel_layout_uninit(&outLayout);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  bool makeResampler(int rate) {
    swr_free(&resampler);
    if (swr_alloc_set_opts2(&resampler, &outLayout, outFormat, rate, &codec->ch_layout,
                            codec->sample_fmt, codec->sample_rate, 0, nullptr) < 0)
      return false;
    return swr_init(resampler) >= 0;
  }
};

AudioDecoder::AudioDecoder() = default;
AudioDecoder::~AudioDecoder() = default;

std::vector<AudioStreamInfo> AudioDecoder::streamsOf(const QString& path, long long* durationMs) {
  std::vector<AudioStreamInfo> streams;
  AVFormatContext* format = nullptr;
  if (media::openInput(path, &format)) return streams;
  if (durationMs)
    *durationMs = format->duration == AV_NOPTS_VALUE ? 0 : format->duration / (AV_TIME_BASE / 1000);
  int number = 0;
  for (unsigned index = 0; index < format->nb_streams; ++index) {
    const AVStream* stream = format->streams[index];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    if (!avcodec_find_decoder(stream->codecpar->codec_id)) continue;
    streams.push_back({static_cast<int>(index), describe(stream, ++number)});
  }
  avformat_close_input(&format);
  return streams;
}

bool AudioDecoder::isOpen() const { return state_ != nullptr; }
void AudioDecoder::close() { state_.reset(); }
int AudioDecoder::stream() const { return state_ ? state_->stream : -1; }
int AudioDecoder::bytesPerFrame() const { return state_ ? state_->bytesPerFrame : 1; }

long long AudioDecoder::durationMilliseconds() const {
  if (!state_) return 0;
  const AVStream* stream = state_->format->streams[state_->stream];
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    return av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000});
  if (state_->format->duration == AV_NOPTS_VALUE) return 0;
  return state_->format->duration / (AV_TIME_BASE / 1000);
}

bool AudioDecoder::open(const QString& path, int stream, const OutputFormat& output) {
  close();
  error_.clear();
  auto state = std::make_unique<State>();
  if (const auto failure = media::openInput(path, &state->format)) {
    error_ = media::cannotReadText("The sound of", path, failure);
    return false;
  }
  const auto opening =
      media::openDecoder(state->format, AVMEDIA_TYPE_AUDIO, stream, &state->stream, &state->codec);
  if (opening.result == media::DecoderOpening::Result::NoStream) {
    error_ = QString("The file \"%1\" holds no sound that can be decoded.").arg(path);
    return false;
  }
  if (!opening.opened() || state->codec->sample_rate <= 0 ||
      state->codec->ch_layout.nb_channels <= 0) {
    error_ = QString("The sound of \"%1\" cannot be decoded.").arg(path);
    return false;
  }
  const AVStream* audio = state->format->streams[state->stream];
  media::readOnlyStream(state->format, state->stream);
  state->timeBase = audio->time_base;
  state->origin = media::streamOrigin(audio);
  if (state->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    const int count = state->codec->ch_layout.nb_channels;
    av_channel_layout_uninit(&state->codec->ch_layout);
    av_channel_layout_default(&state->codec->ch_layout, count);
  }
  // The device's channels: a known mask of that many channels, else the
  // usual layout for the count (mono, stereo, 5.1, 7.1...).
  const int channels = std::clamp(output.channels, 1, 8);
  if (output.channelMask == 0 ||
      av_channel_layout_from_mask(&state->outLayout, output.channelMask) < 0 ||
      state->outLayout.nb_channels != channels) {
    av_channel_layout_uninit(&state->outLayout);
    av_channel_layout_default(&state->outLayout, channels);
  }
  switch (output.sample) {
    case SampleFormat::UInt8:
      state->outFormat = AV_SAMPLE_FMT_U8;
      break;
    case SampleFormat::Int16:
      state->outFormat = AV_SAMPLE_FMT_S16;
      break;
    case SampleFormat::Int32:
      state->outFormat = AV_SAMPLE_FMT_S32;
      break;
    case SampleFormat::Float:
      state->outFormat = AV_SAMPLE_FMT_FLT;
      break;
  }
  state->bytesPerFrame = av_get_bytes_per_sample(state->outFormat) * state->outLayout.nb_channels;
  rate_ = std::clamp(output.sampleRate, 8000, 384000);
  output_ = output;
  state->frame = av_frame_alloc();
  state->packet = av_packet_alloc();
  if (!state->frame || !state->packet || !state->makeResampler(rate_)) {
    error_ = QString("The sound of \"%1\" cannot be converted for the sound device.").arg(path);
    return false;
  }
  state_ = std::move(state);
  seek(0);
  return true;
}

void AudioDecoder::seek(long long milliseconds) {
  if (!state_) return;
  State& s = *state_;
  milliseconds = std::max(0LL, milliseconds);
  const long long pts = s.origin + av_rescale_q(milliseconds, AVRational{1, 1000}, s.timeBase);
  av_seek_frame(s.format, s.stream, pts, AVSEEK_FLAG_BACKWARD);
  avcodec_flush_buffers(s.codec);
  s.makeResampler(rate_);  // drops what the old one held
  s.pending.clear();
  s.pendingAt = 0;
  s.wantedSample = av_rescale(milliseconds, rate_, 1000);
  s.synced = false;
  s.drained = false;
  s.ended = false;
}

bool AudioDecoder::refill() {
  State& s = *state_;
  int packets = 0;
  while (!s.ended) {
    const int received = avcodec_receive_frame(s.codec, s.frame);
    if (received == 0) {
      const int room = swr_get_out_samples(s.resampler, s.frame->nb_samples);
      if (room <= 0) {
        av_frame_unref(s.frame);
        continue;
      }
      std::vector<uint8_t> converted(static_cast<size_t>(room) * s.bytesPerFrame);
      uint8_t* out[1] = {converted.data()};
      const int count =
          swr_convert(s.resampler, out, room, const_cast<const uint8_t**>(s.frame->extended_data),
                      s.frame->nb_samples);
      const long long stamp = s.frame->best_effort_timestamp;
      av_frame_unref(s.frame);
      if (count <= 0) continue;
      converted.resize(static_cast<size_t>(count) * s.bytesPerFrame);
      long long skip = 0;  // samples before the wanted one
      if (!s.synced) {
        // The first frame after a seek: line its samples up with the time asked.
        const long long first = stamp == AV_NOPTS_VALUE ? s.wantedSample
                                                        : av_rescale_q(stamp - s.origin, s.timeBase,
                                                                       AVRational{1, rate_});
        if (first > s.wantedSample) {
          const long long gap = std::min(first - s.wantedSample, kMaximumGapSeconds * rate_);
          // Silence: unsigned samples have it at the middle of their range.
          s.pending.assign(static_cast<size_t>(gap) * s.bytesPerFrame,
                           s.outFormat == AV_SAMPLE_FMT_U8 ? 0x80 : 0);
        } else {
          skip = s.wantedSample - first;
        }
        if (skip >= count) continue;  // the whole frame lies before the time
        s.synced = true;
      }
      s.pending.insert(s.pending.end(), converted.begin() + skip * s.bytesPerFrame,
                       converted.end());
      return true;
    }
    if (received == AVERROR_EOF) {
      s.ended = true;
      break;
    }
    if (received != AVERROR(EAGAIN) || ++packets > kMaximumPacketsPerRefill) {
      s.ended = true;
      break;
    }
    if (s.drained) {
      s.ended = true;
      break;
    }
    if (av_read_frame(s.format, s.packet) < 0) {
      avcodec_send_packet(s.codec, nullptr);  // let the decoder give what it holds
      s.drained = true;
      continue;
    }
    if (s.packet->stream_index == s.stream) avcodec_send_packet(s.codec, s.packet);
    av_packet_unref(s.packet);
  }
  return false;
}

long long AudioDecoder::read(char* data, long long bytes) {
  if (!state_) return 0;
  State& s = *state_;
  bytes -= bytes % s.bytesPerFrame;
  long long done = 0;
  while (done < bytes) {
    if (s.pendingAt >= s.pending.size()) {
      s.pending.clear();
      s.pendingAt = 0;
      if (!refill()) break;
    }
    const long long take =
        std::min<long long>(bytes - done, static_cast<long long>(s.pending.size() - s.pendingAt));
    std::memcpy(data + done, s.pending.data() + s.pendingAt, static_cast<size_t>(take));
    s.pendingAt += static_cast<size_t>(take);
    done += take;
  }
  s.wantedSample += done / s.bytesPerFrame;
  return done;
}

}  // namespace corvilen::preview
