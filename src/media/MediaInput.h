// The one way the program opens a media file with libavformat: only plain
// local files, named as a file URL, with the protocols limited to "file";
// and the one sentence that says why a file did not open.
#pragma once

#include <QString>

struct AVFormatContext;
struct AVStream;

namespace corvilen::media {

// FFmpeg's text for an error code, without a full stop.
QString ffmpegError(int code);

// Why a media file did not open.
struct OpenFailure {
  enum class Kind { None, Missing, NotAFile, Unreadable };
  Kind kind = Kind::None;
  int code = 0;  // FFmpeg's error code, for Unreadable

  explicit operator bool() const { return kind != Kind::None; }
  // The end of the sentence: "the file does not exist", "it is not a file"
  // or FFmpeg's text.
  QString reason() const;
};

// "<what> \"<path>\" cannot be read: <reason>." (what: "The video", "The
// audio of"...).
QString cannotReadText(const QString& what, const QString& path, const OpenFailure& failure);

// Opens and probes the file into *format (closed and null again on failure).
// FFmpeg's own log stays quiet: what went wrong is said in one sentence.
OpenFailure openInput(const QString& path, AVFormatContext** format);

// Only this stream's packets are read; the demuxer skips the others' data.
void readOnlyStream(AVFormatContext* format, int stream);

// The stream's first time stamp, 0 when it states none.
long long streamOrigin(const AVStream* stream);

}  // namespace corvilen::media
