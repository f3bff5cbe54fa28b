// Small audio files written with the ffmpeg program for the audio panel's
// tests and benchmarks: silence with a tone where asked.
#pragma once

#include <QString>
#include <QStringList>

namespace testaudio {

struct Tone {
  double fromSeconds = 5.0;
  double toSeconds = 6.0;
  double hertz = 1000;
  double amplitude = 0.8;
};

struct AudioShape {
  double seconds = 8.0;
  int sampleRate = 48000;
  int channels = 2;
  // Encoder and options ("aac", "pcm_s16le", "flac", "libmp3lame", "libopus").
  QString codec = "pcm_s16le";
  QList<Tone> tones = {Tone{}};
  // A video stream and no audio at all.
  bool videoOnly = false;
};

// Writes the file (the container follows the name's extension); empty on
// success, otherwise ffmpeg's complaint.
QString write(const QString& path, const AudioShape& shape);

}  // namespace testaudio
