#include "TestAudio.h"

#include <QProcess>

namespace testaudio {

QString write(const QString& path, const AudioShape& shape) {
  QStringList arguments{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
  if (shape.videoOnly) {
    arguments << "-f"
              << "lavfi"
              << "-i" << QString("color=c=blue:s=64x48:r=25:d=%1").arg(shape.seconds) << "-c:v"
              << "mpeg4";
  } else {
    QString expression = "0";
    for (const Tone& tone : shape.tones)
      expression += QString("+between(t\\,%1\\,%2-1/%5)*%3*sin(2*PI*%4*t)")
                        .arg(tone.fromSeconds)
                        .arg(tone.toSeconds)
                        .arg(tone.amplitude)
                        .arg(tone.hertz)
                        .arg(shape.sampleRate);
    QStringList channels;
    for (int c = 0; c < shape.channels; ++c) channels << expression;
    arguments << "-f"
              << "lavfi"
              << "-i"
              << QString("aevalsrc=exprs=%1:s=%2:d=%3")
                     .arg(channels.join('|'))
                     .arg(shape.sampleRate)
                     .arg(shape.seconds)
              << "-c:a" << shape.codec;
  }
  arguments << path;
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", arguments);
  if (!ffmpeg.waitForFinished(120000)) return "ffmpeg did not finish: " + ffmpeg.errorString();
  if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
    return QString::fromLocal8Bit(ffmpeg.readAllStandardError());
  return {};
}

}  // namespace testaudio
