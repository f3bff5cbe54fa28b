#include "MediaInput.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace corvilen::preview {

QString ffmpegError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

bool openMediaInput(const QString& path, const QString& what, AVFormatContext** format,
                    QString* errorText) {
  // What went wrong is reported to the user in one sentence; FFmpeg's own
  // lines on stderr would only repeat it.
  av_log_set_level(AV_LOG_QUIET);
  const auto fail = [&](const QString& sentence) {
    if (errorText) *errorText = sentence;
    avformat_close_input(format);
    return false;
  };
  const QFileInfo info(path);
  if (!info.exists())
    return fail(QString("%1 \"%2\" cannot be read: the file does not exist.").arg(what, path));
  // A device or pipe could feed data without end, and a playlist inside a
  // file could reach out to the network: only plain local files are read.
  if (!info.isFile())
    return fail(QString("%1 \"%2\" cannot be read: it is not a file.").arg(what, path));
  // Named as a file URL: a name with a colon is no protocol.
  const QByteArray file = "file:" + QFile::encodeName(info.absoluteFilePath());
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  int result = avformat_open_input(format, file.constData(), nullptr, &options);
  av_dict_free(&options);
  if (result < 0)
    return fail(QString("%1 \"%2\" cannot be read: %3.").arg(what, path, ffmpegError(result)));
  result = avformat_find_stream_info(*format, nullptr);
  if (result < 0)
    return fail(QString("%1 \"%2\" cannot be read: %3.").arg(what, path, ffmpegError(result)));
  return true;
}

}  // namespace corvilen::preview
