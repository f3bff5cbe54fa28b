#include "TimingMedia.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "TrackDecoder.h"

namespace timingmedia {

QString run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(120000))
    return program + " did not finish: " + process.errorString();
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return program + ": " + QString::fromLocal8Bit(process.readAllStandardError());
  return {};
}

QString writeShotVideo(const QString& path, const QString& rate) {
  const QString size = "160x90";
  // Each shot is cut to its number of frames and starts its time stamps at 0.
  const auto shot = [&](const QString& source, int frames, const QString& extra) {
    return QString("%1=size=%2:rate=%3,trim=end_frame=%4,setpts=PTS-STARTPTS%5")
        .arg(source, size, rate)
        .arg(frames)
        .arg(extra);
  };
  const QString graph = shot("testsrc2", 40, "") + "[a];" + shot("smptebars", 50, "") + "[b];" +
                        // The white frame at 110.
                        shot("mandelbrot", 70, ",drawbox=enable='eq(n\\,20)':c=white:t=fill") +
                        "[c];" +
                        // Fading to black from 170 over 50 frames, then black until the cut.
                        shot("testsrc", 80, ",fade=t=out:start_frame=10:nb_frames=50") + "[d];" +
                        shot("smptehdbars", 40, "") + "[e];" + "[a][b][c][d][e]concat=n=5:v=1[v]";
  return run("ffmpeg", {"-nostdin",        "-hide_banner", "-loglevel", "error", "-y",
                        "-filter_complex", graph,          "-map",      "[v]",   "-c:v",
                        "libx264",         "-preset",      "ultrafast", "-g",    "300",
                        "-pix_fmt",        "yuv420p",      "-r",        rate,    path});
}

namespace {

void putLittle(QByteArray& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

SpokenTrack writeSpokenTrack(const QString& path, const QStringList& sentences,
                             const std::vector<int>& silencesMs) {
  constexpr int kRate = 22050;
  SpokenTrack track;
  QTemporaryDir scratch;
  std::vector<float> mix;
  for (int i = 0; i < sentences.size(); ++i) {
    const QString wav = scratch.filePath(QString("s%1.wav").arg(i));
    track.problem = run("espeak-ng", {"-w", wav, sentences.at(i)});
    if (!track.problem.isEmpty()) return track;
    corvilen::audio::TrackDecoder decoder;
    if (!decoder.open(wav) || decoder.sampleRate() != kRate) {
      track.problem = "espeak-ng wrote no 22,050 Hz sound: " + decoder.errorText();
      return track;
    }
    std::vector<float> voice;
    corvilen::audio::SampleBlock block;
    while (decoder.next(block))
      for (int s = 0; s < block.count; ++s) voice.push_back(block.planes[0][s * block.stride]);
    // The sentence as heard: from its first to its last clearly audible sample.
    const auto audible = [](float v) { return std::abs(v) > 0.01f; };
    const auto first = std::find_if(voice.begin(), voice.end(), audible);
    const auto last = std::find_if(voice.rbegin(), voice.rend(), audible).base();
    if (first >= last) {
      track.problem = "espeak-ng said nothing";
      return track;
    }
    const std::size_t at =
        mix.size() +
        static_cast<std::size_t>(silencesMs.at(static_cast<std::size_t>(i))) * kRate / 1000;
    mix.resize(at, 0.0f);
    mix.insert(mix.end(), first, last);
    track.truth.push_back({static_cast<long long>(at) * 1000 / kRate,
                           static_cast<long long>(mix.size()) * 1000 / kRate});
  }
  mix.resize(mix.size() + kRate, 0.0f);  // a second of noise after the last
  std::mt19937 random(32);
  std::uniform_real_distribution<float> noise(-0.005f, 0.005f);
  QByteArray bytes;
  putLittle(bytes, 0x46464952, 4);  // "RIFF"
  putLittle(bytes, static_cast<std::uint32_t>(36 + mix.size() * 2), 4);
  putLittle(bytes, 0x45564157, 4);  // "WAVE"
  putLittle(bytes, 0x20746d66, 4);  // "fmt "
  putLittle(bytes, 16, 4);
  putLittle(bytes, 1, 2);  // PCM
  putLittle(bytes, 1, 2);  // mono
  putLittle(bytes, kRate, 4);
  putLittle(bytes, kRate * 2, 4);
  putLittle(bytes, 2, 2);
  putLittle(bytes, 16, 2);
  putLittle(bytes, 0x61746164, 4);  // "data"
  putLittle(bytes, static_cast<std::uint32_t>(mix.size() * 2), 4);
  for (float sample : mix) {
    const float mixed = std::clamp(sample + noise(random), -1.0f, 1.0f);
    putLittle(bytes,
              static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(mixed * 32767))), 2);
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    track.problem = "cannot write " + path;
  return track;
}

}  // namespace timingmedia
