#include "MediaInput.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace corvilen::media {

QString ffmpegError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

QString OpenFailure::reason() const {
  switch (kind) {
    case Kind::Missing:
      return "the file does not exist";
    case Kind::NotAFile:
      return "it is not a file";
    case Kind::Unreadable:
      return ffmpegError(code);
    case Kind::None:
      break;
  }
  return {};
}

QString cannotReadText(const QString& what, const QString& path, const OpenFailure& failure) {
  return QString("%1 \"%2\" cannot be read: %3.").arg(what, path, failure.reason());
}

OpenFailure openInput(const QString& path, AVFormatContext** format) {
  av_log_set_level(AV_LOG_QUIET);
  const auto fail = [&](OpenFailure::Kind kind, int code = 0) {
    avformat_close_input(format);
    return OpenFailure{kind, code};
  };
  const QFileInfo info(path);
  if (!info.exists()) return fail(OpenFailure::Kind::Missing);
  // A device or pipe could feed data without end, and a playlist inside a
  // file could reach out to the network: only plain local files are read.
  if (!info.isFile()) return fail(OpenFailure::Kind::NotAFile);
  // Named as a file URL: a name with a colon is no protocol.
  const QByteArray file = "file:" + QFile::encodeName(info.absoluteFilePath());
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  int result = avformat_open_input(format, file.constData(), nullptr, &options);
  av_dict_free(&options);
  if (result >= 0) result = avformat_find_stream_info(*format, nullptr);
  if (result < 0) return fail(OpenFailure::Kind::Unreadable, result);
  return {};
}

void readOnlyStream(AVFormatContext* format, int stream) {
  for (unsigned index = 0; index < format->nb_streams; ++index)
    if (static_cast<int>(index) != stream) format->streams[index]->discard = AVDISCARD_ALL;
}

long long streamOrigin(const AVStream* stream) {
  return stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
}

}  // namespace corvilen::media
