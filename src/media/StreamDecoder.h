// The one way the program opens a decoder for a stream of a media file, as
// FFmpeg's doc/examples/demux_decode.c does in open_codec_context: the best
// stream of a kind, a codec context made from its parameters, then opened.
#pragma once

#include <cstdint>  // before FFmpeg's headers, which need UINT64_C in C++
#include <functional>

extern "C" {
#include <libavutil/avutil.h>
}

struct AVCodecContext;
struct AVFormatContext;
struct AVStream;

namespace corvilen::media {

struct DecoderOpening {
  enum class Result {
    Opened,
    NoStream,      // no stream of the kind, or none a decoder exists for
    NotDecodable,  // the context could not be made or opened
    Refused,       // the caller's check said no
  };
  Result result = Result::Opened;
  int code = 0;  // FFmpeg's error code when opening failed, else 0

  bool opened() const { return result == Result::Opened; }
};

// Runs between making the context and opening it, before the decoder
// allocates anything: may set options on the context, or refuse the stream
// (returning false).
using DecoderCheck = std::function<bool(const AVStream& stream, AVCodecContext& codec)>;

// Finds the best stream of type (wanted: a stream number asked for, or -1)
// and opens a decoder for it. *stream is the stream's number whenever one
// was found; *codec holds the open context on success and is null otherwise.
DecoderOpening openDecoder(AVFormatContext* format, AVMediaType type, int wanted, int* stream,
                           AVCodecContext** codec, const DecoderCheck& check = {});

}  // namespace corvilen::media
