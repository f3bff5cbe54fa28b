// Shot changes and speech, beside the programs and work they add to, in the
// same run:
// - shot changes of a 1080p H.264 file beside `ffmpeg -i F -vf scdet -f
//   null -` (target 1.5 x at most). The file is 10 minutes
//   (CORVILEN_BENCH_SHOT_SECONDS sets it), a 20 s clip of four shots repeated
//   without encoding again; both figures are also given scaled to 2 hours;
// - the cache of cuts and speech for 2 hours of a busy film (a cut every 2 s,
//   a stretch of speech every 3 s): target 1 MB at most.
// Speech beside the peaks alone is in AudioBench.cpp, on its 2-hour track.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "PeakCache.h"
#include "ShotChanges.h"

using namespace corvilen;

namespace {

int shotSeconds() {
  const int seconds = qEnvironmentVariableIntValue("CORVILEN_BENCH_SHOT_SECONDS");
  return seconds > 0 ? seconds : 600;
}
constexpr int kClipSeconds = 20;

bool ffmpeg(const QStringList& arguments) {
  QProcess process;
  process.start("ffmpeg",
                QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + arguments);
  return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
}

// 1920 x 1080 at 25 fps, x264 "veryfast" with a key frame every 2 s: four
// shots of 5 s from different sources, repeated. Made on first use.
const QString& shotFile() {
  static const QString path = [] {
    const QDir folder(CORVILEN_BENCH_MEDIA);
    QDir().mkpath(folder.path());
    const QString target = folder.filePath(QString("shots-%1s-1080p.mp4").arg(shotSeconds()));
    if (QFileInfo(target).size() > 0) return target;
    const QString clip = folder.filePath("shots-clip.mp4");
    QString graph;
    const QStringList sources = {"testsrc2", "smptehdbars", "mandelbrot", "testsrc"};
    for (int i = 0; i < sources.size(); ++i)
      graph += QString("%1=size=1920x1080:rate=25,trim=duration=5,setpts=PTS-STARTPTS[s%2];")
                   .arg(sources.at(i))
                   .arg(i);
    graph += "[s0][s1][s2][s3]concat=n=4:v=1[v]";
    if (!ffmpeg({"-filter_complex", graph, "-map", "[v]", "-c:v", "libx264", "-preset", "veryfast",
                 "-g", "50", "-pix_fmt", "yuv420p", clip}))
      return QString();
    const QString list = folder.filePath("shots-list.txt");
    QFile listFile(list);
    if (!listFile.open(QIODevice::WriteOnly)) return QString();
    for (int i = 0; i < (shotSeconds() + kClipSeconds - 1) / kClipSeconds; ++i)
      listFile.write("file 'shots-clip.mp4'\n");
    listFile.close();
    if (!ffmpeg({"-f", "concat", "-safe", "0", "-i", list, "-c", "copy", target + ".part.mp4"}))
      return QString();
    QFile::remove(clip);
    QFile::rename(target + ".part.mp4", target);
    return target;
  }();
  return path;
}

double scaledToTwoHours(double seconds) { return seconds * 7200.0 / shotSeconds(); }

double ffmpegScdetSeconds = 0;

void FfmpegScdet(benchmark::State& state) {
  const QString& file = shotFile();
  if (file.isEmpty()) state.SkipWithError("the video could not be made");
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    if (!ffmpeg({"-i", file, "-vf", "scdet", "-f", "null", "-"}))
      state.SkipWithError("ffmpeg failed");
    ffmpegScdetSeconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(ffmpegScdetSeconds);
  }
  state.counters["videoSeconds"] = shotSeconds();
  state.counters["seconds2h"] = scaledToTwoHours(ffmpegScdetSeconds);
}
BENCHMARK(FfmpegScdet)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void ShotChangesOf1080p(benchmark::State& state) {
  const QString& file = shotFile();
  if (file.isEmpty()) state.SkipWithError("the video could not be made");
  double seconds = 0;
  std::size_t cuts = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    const audio::ShotChangeResult result =
        audio::detectShotChanges(file, audio::kDefaultShotSensitivity);
    seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    if (result.status != audio::ShotChangeResult::Status::Done)
      state.SkipWithError("detection failed");
    cuts = result.cuts.size();
  }
  state.counters["cuts"] = static_cast<double>(cuts);
  state.counters["seconds2h"] = scaledToTwoHours(seconds);
  if (ffmpegScdetSeconds > 0) state.counters["xFfmpegScdet"] = seconds / ffmpegScdetSeconds;
}
BENCHMARK(ShotChangesOf1080p)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The bytes cuts and speech add to the cache for two hours.
void TimingMarksCacheOfTwoHours(benchmark::State& state) {
  QTemporaryDir folder;
  const QString media = folder.filePath("film.mkv");
  QFile file(media);
  file.open(QIODevice::WriteOnly);
  file.write(QByteArray(4096, 'x'));
  file.close();
  const auto key = audio::MediaKey::of(media);
  audio::CachedShotChanges cuts;
  cuts.sensitivity = audio::kDefaultShotSensitivity;
  for (long long frame = 50; frame < 7200 * 25; frame += 50) cuts.detected.push_back(frame);
  audio::CachedPeaks withSpeech;
  for (long long ms = 0; ms + 3000 <= 7'200'000; ms += 3000)
    withSpeech.speech.push_back({ms + 200, ms + 2400});
  double bytes = 0;
  for (auto _ : state) {
    const QString cutsFile = folder.filePath("film.cuts");
    const QString withFile = folder.filePath("with.peaks");
    const QString withoutFile = folder.filePath("without.peaks");
    audio::writeShotChangeCache(cutsFile, *key, cuts);
    audio::writePeakCache(withFile, *key, withSpeech);
    audio::writePeakCache(withoutFile, *key, {});
    bytes = static_cast<double>(QFileInfo(cutsFile).size() + QFileInfo(withFile).size() -
                                QFileInfo(withoutFile).size());
  }
  state.counters["cuts"] = static_cast<double>(cuts.detected.size());
  state.counters["stretches"] = static_cast<double>(withSpeech.speech.size());
  state.counters["cacheKB"] = bytes / 1024;  // target 1024 at most
}
BENCHMARK(TimingMarksCacheOfTwoHours)->Iterations(1);

}  // namespace
