// Opening a media file with libavformat the same way everywhere: only plain
// local files, named as a file URL, with the protocols limited to "file".
#pragma once

#include <QString>

struct AVFormatContext;

namespace corvilen::preview {

// Opens and probes the file; on failure returns false with a sentence
// naming the file in errorText (its first words given by what, "The video").
bool openMediaInput(const QString& path, const QString& what, AVFormatContext** format,
                    QString* errorText);

// FFmpeg's text for an error code, without a full stop.
QString ffmpegError(int code);

}  // namespace corvilen::preview
