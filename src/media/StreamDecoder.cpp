#include "StreamDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace corvilen::media {

DecoderOpening openDecoder(AVFormatContext* format, AVMediaType type, int wanted, int* stream,
                           AVCodecContext** codec, const DecoderCheck& check) {
  using Result = DecoderOpening::Result;
  avcodec_free_context(codec);
  const AVCodec* decoder = nullptr;
  *stream = av_find_best_stream(format, type, wanted, -1, &decoder, 0);
  if (*stream < 0 || !decoder) return {Result::NoStream};
  const AVStream* chosen = format->streams[*stream];
  *codec = avcodec_alloc_context3(decoder);
  if (!*codec || avcodec_parameters_to_context(*codec, chosen->codecpar) < 0) {
    avcodec_free_context(codec);
    return {Result::NotDecodable};
  }
  if (check && !check(*chosen, **codec)) {
    avcodec_free_context(codec);
    return {Result::Refused};
  }
  const int result = avcodec_open2(*codec, decoder, nullptr);
  if (result < 0) {
    avcodec_free_context(codec);
    return {Result::NotDecodable, result};
  }
  return {};
}

}  // namespace corvilen::media
