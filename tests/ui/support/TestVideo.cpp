#include "TestVideo.h"

#include <QProcess>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace testvideo {

namespace {

QString reason(const char* step, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString("%1: %2").arg(step, text);
}

struct Writer {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  AVStream* stream = nullptr;
  ~Writer() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
  int drain(AVFrame* input) {
    int result = avcodec_send_frame(codec, input);
    if (result < 0) return result;
    while ((result = avcodec_receive_packet(codec, packet)) == 0) {
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      result = av_interleaved_write_frame(format, packet);
      if (result < 0) return result;
    }
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF ? 0 : result;
  }
};

}  // namespace

QString write(const QString& path, const VideoShape& shape) {
  Writer w;
  const QByteArray file = path.toUtf8();
  int result = avformat_alloc_output_context2(&w.format, nullptr, nullptr, file.constData());
  if (result < 0 || !w.format) return reason("container", result);
  const AVCodec* encoder = avcodec_find_encoder_by_name(shape.codec);
  if (!encoder) return QString("no encoder %1 in this FFmpeg").arg(shape.codec);
  w.stream = avformat_new_stream(w.format, nullptr);
  w.codec = avcodec_alloc_context3(encoder);
  w.codec->width = shape.width;
  w.codec->height = shape.height;
  w.codec->time_base = AVRational{1, shape.framesPerSecond};
  w.codec->framerate = AVRational{shape.framesPerSecond, 1};
  w.codec->gop_size = shape.keyFrameInterval;
  w.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  if (std::string_view(shape.codec) == "libx264") {
    av_opt_set(w.codec->priv_data, "preset", "ultrafast", 0);
    const std::string params = "scenecut=0:b-pyramid=none:bframes=" + std::to_string(shape.bFrames);
    av_opt_set(w.codec->priv_data, "x264-params", params.c_str(), 0);
  }
  if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  result = avcodec_open2(w.codec, encoder, nullptr);
  if (result < 0) return reason("encoder", result);
  avcodec_parameters_from_context(w.stream->codecpar, w.codec);
  w.stream->time_base = w.codec->time_base;
  w.stream->avg_frame_rate = w.codec->framerate;
  result = avio_open(&w.format->pb, file.constData(), AVIO_FLAG_WRITE);
  if (result < 0) return reason("file", result);
  result = avformat_write_header(w.format, nullptr);
  if (result < 0) return reason("header", result);

  w.frame = av_frame_alloc();
  w.packet = av_packet_alloc();
  w.frame->format = AV_PIX_FMT_YUV420P;
  w.frame->width = shape.width;
  w.frame->height = shape.height;
  result = av_frame_get_buffer(w.frame, 0);
  if (result < 0) return reason("frame", result);

  const int r = shape.colour.red(), g = shape.colour.green(), b = shape.colour.blue();
  const auto y = static_cast<uint8_t>((66 * r + 129 * g + 25 * b + 128) / 256 + 16);
  const auto u = static_cast<uint8_t>((-38 * r - 74 * g + 112 * b + 128) / 256 + 128);
  const auto v = static_cast<uint8_t>((112 * r - 94 * g - 18 * b + 128) / 256 + 128);
  for (int index = 0; index < shape.frames; ++index) {
    av_frame_make_writable(w.frame);
    const int square = shape.height / 6;
    const int squareX = (index * 4) % std::max(1, shape.width - square);
    for (int row = 0; row < shape.height; ++row) {
      uint8_t* luma = w.frame->data[0] + row * w.frame->linesize[0];
      for (int column = 0; column < shape.width; ++column) {
        const bool inSquare = row < square && column >= squareX && column < squareX + square;
        luma[column] = inSquare ? 235 : y;
      }
    }
    for (int row = 0; row < shape.height / 2; ++row) {
      std::memset(w.frame->data[1] + row * w.frame->linesize[1], u, shape.width / 2);
      std::memset(w.frame->data[2] + row * w.frame->linesize[2], v, shape.width / 2);
    }
    w.frame->pts = index;
    result = w.drain(w.frame);
    if (result < 0) return reason("encode", result);
  }
  result = w.drain(nullptr);
  if (result < 0) return reason("flush", result);
  result = av_write_trailer(w.format);
  if (result < 0) return reason("trailer", result);
  return {};
}

QString ffmpeg(const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start("ffmpeg",
                QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + arguments);
  if (!process.waitForFinished(120000)) return "ffmpeg did not finish: " + process.errorString();
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return "ffmpeg failed: " + QString::fromUtf8(process.readAll()).right(400);
  return {};
}

}  // namespace testvideo
