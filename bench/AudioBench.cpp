// The audio panel's figures on a two-hour stereo AAC 48 kHz file, beside
// `ffmpeg -i F -map 0:a -f null -` on the same file in the same run:
// whole-track peaks, the first view after opening, reopening from the cache,
// the peaks' memory, a redraw at every zoom, and the longest stall of the
// window's thread while the peaks are computed.
//
// The file is made once per build folder (CORVILEN_BENCH_AUDIO_SECONDS sets
// its length, 7200 by default): five minutes of AAC repeated without
// encoding again, so that making it takes seconds.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <mutex>

#include "AudioPanel.h"
#include "PeakBuilder.h"
#include "PeakCache.h"
#include "Waveform.h"

using namespace corvilen;
using audio::PeakBuilder;

namespace {

int trackSeconds() {
  const int seconds = qEnvironmentVariableIntValue("CORVILEN_BENCH_AUDIO_SECONDS");
  return seconds > 0 ? seconds : 7200;
}

bool runFfmpeg(const QStringList& arguments) {
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg",
               QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + arguments);
  return ffmpeg.waitForFinished(-1) && ffmpeg.exitStatus() == QProcess::NormalExit &&
         ffmpeg.exitCode() == 0;
}

// The long file, made on first use.
const QString& longTrack() {
  static const QString path = [] {
    const QString folder = QDir::current().absoluteFilePath("bench-media");
    QDir().mkpath(folder);
    const QString target = QString("%1/track-%2s.m4a").arg(folder).arg(trackSeconds());
    if (QFile::exists(target)) return target;
    const QString piece = folder + "/piece.m4a";
    // Speech-like: pink noise whose loudness comes and goes, in stereo.
    runFfmpeg({"-f", "lavfi", "-i",
               "anoisesrc=colour=pink:amplitude=0.5:sample_rate=48000:duration=300,"
               "volume='0.2+0.8*abs(sin(t*1.3))':eval=frame",
               "-ac", "2", "-c:a", "aac", "-b:a", "128k", piece});
    const int repeats = (trackSeconds() + 299) / 300;
    runFfmpeg({"-stream_loop", QString::number(repeats - 1), "-i", piece, "-t",
               QString::number(trackSeconds()), "-c", "copy", target + ".part.m4a"});
    QFile::rename(target + ".part.m4a", target);
    return target;
  }();
  return path;
}

// The machine is shared: beside the wall time each figure gives the CPU
// time the work took, which other programs do not stretch.
double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
[[maybe_unused]] double childrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ffmpegSeconds = 0;
double ffmpegCpuSeconds = 0;

// The floor: FFmpeg decoding the same audio and throwing it away.
void FfmpegDecodeNull(benchmark::State& state) {
  const QString& file = longTrack();
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    const double childrenCpu = childrenCpuSeconds();
    if (!runFfmpeg({"-i", file, "-map", "0:a", "-f", "null", "-"}))
      state.SkipWithError("ffmpeg failed");
    ffmpegSeconds = timer.nsecsElapsed() / 1e9;
    ffmpegCpuSeconds = childrenCpuSeconds() - childrenCpu;
    state.SetIterationTime(ffmpegSeconds);
  }
  state.counters["trackSeconds"] = trackSeconds();
  state.counters["cpuSeconds"] = ffmpegCpuSeconds;
}
BENCHMARK(FfmpegDecodeNull)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

// The peaks without speech detection: the yardstick for what the detector
// adds to the one decode.
void WholeTrackPeaksAlone(benchmark::State& state) {
  const QString& file = longTrack();
  double peaksAloneSeconds = 0, peaksAloneCpuSeconds = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    const double cpu = processCpuSeconds();
    PeakBuilder builder(file, QString(), {}, 0, 0, PeakBuilder::Work::PeaksOnly);
    builder.wait();
    peaksAloneSeconds = timer.nsecsElapsed() / 1e9;
    peaksAloneCpuSeconds = processCpuSeconds() - cpu;
    state.SetIterationTime(peaksAloneSeconds);
    if (builder.state() != PeakBuilder::State::Done) state.SkipWithError("peaks failed");
  }
  state.counters["cpuSeconds"] = peaksAloneCpuSeconds;
  if (ffmpegSeconds > 0) state.counters["xFfmpeg"] = peaksAloneSeconds / ffmpegSeconds;
}
BENCHMARK(WholeTrackPeaksAlone)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

// Whole-track peaks with the speech found in the same decode, as the panel
// reads a track, no cache: target 1.1 x ffmpeg at most for the peaks, and
// 1.2 x the peaks alone with the speech. The ratio to the peaks alone is of
// runs in pairs, the peaks alone just before each run with the speech, and
// of the quickest of each: on a shared machine the load drifts between two
// benchmarks run one after the other, and a slower run says something of the
// machine, not of the detection.
void WholeTrackPeaks(benchmark::State& state) {
  const QString& file = longTrack();
  std::size_t memory = 0;
  double seconds = 0, cpuSeconds = 0;
  double fewestSeconds = 0, fewestCpuSeconds = 0, aloneSeconds = 0, aloneCpuSeconds = 0;
  const auto keepLeast = [](double& least, double value) {
    least = least > 0 ? std::min(least, value) : value;
  };
  for (auto _ : state) {
    {
      QElapsedTimer timer;
      timer.start();
      const double cpu = processCpuSeconds();
      PeakBuilder alone(file, QString(), {}, 0, 0, PeakBuilder::Work::PeaksOnly);
      alone.wait();
      keepLeast(aloneSeconds, timer.nsecsElapsed() / 1e9);
      keepLeast(aloneCpuSeconds, processCpuSeconds() - cpu);
    }
    QElapsedTimer timer;
    timer.start();
    const double cpu = processCpuSeconds();
    PeakBuilder builder(file, QString());
    builder.wait();
    seconds = timer.nsecsElapsed() / 1e9;
    cpuSeconds = processCpuSeconds() - cpu;
    keepLeast(fewestSeconds, seconds);
    keepLeast(fewestCpuSeconds, cpuSeconds);
    state.SetIterationTime(seconds);
    if (builder.state() != PeakBuilder::State::Done) state.SkipWithError("peaks failed");
    memory = builder.peaks()->memoryBytes();
  }
  state.counters["peakMB"] = static_cast<double>(memory) / 1e6;  // target 8 at most
  state.counters["cpuSeconds"] = cpuSeconds;
  if (ffmpegSeconds > 0) state.counters["xFfmpeg"] = seconds / ffmpegSeconds;  // target 1.1 at most
  if (ffmpegCpuSeconds > 0) state.counters["xFfmpegCpu"] = cpuSeconds / ffmpegCpuSeconds;
  if (aloneSeconds > 0) state.counters["xPeaksAlone"] = fewestSeconds / aloneSeconds;  // 1.2
  if (aloneCpuSeconds > 0) state.counters["xPeaksAloneCpu"] = fewestCpuSeconds / aloneCpuSeconds;
}
BENCHMARK(WholeTrackPeaks)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

// From opening the file to the peaks around an event an hour in: < 300 ms.
void FirstViewAfterOpen(benchmark::State& state) {
  const QString& file = longTrack();
  const std::int64_t at = std::min<std::int64_t>(3'600'000, trackSeconds() * 500LL);
  for (auto _ : state) {
    std::mutex mutex;
    std::condition_variable shown;
    bool ready = false;
    QElapsedTimer timer;
    timer.start();
    const double cpu = processCpuSeconds();
    std::unique_ptr<PeakBuilder> builder;
    std::atomic<PeakBuilder*> self{nullptr};
    builder = std::make_unique<PeakBuilder>(
        file, QString(),
        [&] {
          PeakBuilder* b = self.load();
          if (!b) return;
          const auto peaks = b->peaks();
          std::vector<audio::Peak> columns(1000);
          peaks->columns(static_cast<double>(at - 5000), 10, columns);
          const bool whole =
              std::all_of(columns.begin(), columns.end(), [](audio::Peak p) { return p.known(); });
          if (whole) {
            std::lock_guard lock(mutex);
            ready = true;
            shown.notify_all();
          }
        },
        at - 5000, at + 5000);
    self = builder.get();
    std::unique_lock lock(mutex);
    shown.wait_for(lock, std::chrono::seconds(30), [&] { return ready; });
    state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    lock.unlock();
    state.counters["cpuMs"] = (processCpuSeconds() - cpu) * 1000;
    builder.reset();
  }
}
BENCHMARK(FirstViewAfterOpen)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Reopening: the whole waveform from the cache, < 100 ms.
void ReopenFromCache(benchmark::State& state) {
  const QString& file = longTrack();
  QTemporaryDir cache;
  {
    PeakBuilder first(file, cache.path());
    first.wait();
  }
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    const double cpu = processCpuSeconds();
    PeakBuilder builder(file, cache.path());
    builder.wait();
    state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    state.counters["cpuMs"] = (processCpuSeconds() - cpu) * 1000;
    if (!builder.fromCache()) state.SkipWithError("the cache was not used");
  }
}
BENCHMARK(ReopenFromCache)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// One redraw of a 1000 x 200 waveform at a zoom step (2.5 ms to 10 s per
// pixel): < 8 ms.
void RedrawAtZoom(benchmark::State& state) {
  static std::shared_ptr<const audio::AudioPeaks> peaks = [] {
    QTemporaryDir cache;
    PeakBuilder builder(longTrack(), QString());
    builder.wait();
    return builder.peaks();
  }();
  preview::Waveform waveform;
  waveform.resize(1000, 200);
  waveform.setPeaks(peaks);
  waveform.setDurationMs(peaks->durationMs());
  waveform.setZoomStep(static_cast<int>(state.range(0)));
  waveform.setVisibleStart(peaks->durationMs() / 2);
  waveform.setEventRange(std::pair<double, double>(waveform.timeAt(300), waveform.timeAt(700)));
  QImage image(waveform.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    waveform.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["msPerPixel"] = waveform.msPerPixel();
}
BENCHMARK(RedrawAtZoom)
    ->ArgName("zoomStep")
    ->DenseRange(0, preview::Waveform::kMaximumZoomStep, 4)
    ->Unit(benchmark::kMillisecond);

// The window's thread while the panel computes a whole track's peaks and
// redraws as they arrive: the longest it was busy in one go (CPU time of the
// thread, which other programs on the machine do not stretch); < 20 ms. The
// longest wall-clock time of one turn of the event loop is beside it.
void InterfaceStallWhilePeaksAreComputed(benchmark::State& state) {
  const QString& file = longTrack();
  for (auto _ : state) {
    preview::AudioPanel panel;
    panel.setCacheFolder(QString());
    panel.resize(1000, 240);
    panel.show();
    panel.setMedia(file);
    QElapsedTimer since;
    since.start();
    qint64 lastScroll = 0, longestWall = 0;
    double longestBusy = 0;
    qint64 before = since.nsecsElapsed();
    while (panel.peakBuilder() && panel.peakBuilder()->state() == PeakBuilder::State::Working) {
      const double cpu = threadCpuSeconds();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      longestBusy = std::max(longestBusy, threadCpuSeconds() - cpu);
      const qint64 now = since.nsecsElapsed();
      longestWall = std::max(longestWall, now - before);
      before = now;
      // Scrolling as a user would, twice a second.
      if (now - lastScroll > 500'000'000) {
        lastScroll = now;
        panel.waveform()->setVisibleStart(panel.waveform()->visibleStartMs() + 60'000);
      }
      QThread::usleep(500);
      before = since.nsecsElapsed();
    }
    state.SetIterationTime(longestBusy);
    state.counters["longestWallMs"] = static_cast<double>(longestWall) / 1e6;
    state.counters["buildSeconds"] = since.nsecsElapsed() / 1e9;
  }
}
BENCHMARK(InterfaceStallWhilePeaksAreComputed)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
