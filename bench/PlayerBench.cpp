// The player's figures on a 2-hour 1080p H.264 file with AAC sound: a seek
// to any time, one frame forward, the play key to the first sample at the
// sound server's null sink, the picture's lag behind the sound over 60 s of
// playing, and the longest stall of the window's thread while playing or
// seeking. The file is made once per build folder (bench-media/): a short
// clip encoded by ffmpeg and repeated by its concat demuxer without
// re-encoding. The sound goes through a PulseAudio server of the run's own
// (tests/sound/pulse-server.sh), as in the tests. Each figure carries the
// machine's load average at the time (load1), for a shared machine.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "FormParts.h"
#include "MonitorRecording.h"
#include "PreviewLink.h"
#include "PreviewPanel.h"

using namespace corvilen;
using corvilen::preview::Player;
using corvilen::preview::PreviewPanel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClipSeconds = 20;
constexpr int kRepeats = 2 * 3600 / kClipSeconds;  // two hours

double loadAverage() {
  QFile file("/proc/loadavg");
  if (!file.open(QIODevice::ReadOnly)) return -1;
  return file.readLine().split(' ').value(0).toDouble();
}

// CPU time of the whole process (all its threads), in milliseconds: what a
// seek costs the machine, whatever else runs on it.
double processCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The value below which the given share of the figures lie.
double quantile(std::vector<double> values, double share) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

QString run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0)
    return program + " failed: " + QString::fromUtf8(process.readAll()).right(400);
  return {};
}

// The 2-hour file, made on first use: 1920 x 1080 at 25 fps, x264's
// defaults at "veryfast" with a key frame every 2 s, AAC stereo at 48 kHz
// carrying a 440 Hz tone. Empty with the reason when it cannot be made.
QString twoHourFile(QString* problem) {
  const QDir folder(CORVILEN_BENCH_MEDIA);
  const QString file = folder.filePath("two-hours-1080p.mp4");
  if (QFileInfo(file).size() > 0) return file;
  QDir().mkpath(folder.path());
  const QString clip = folder.filePath("clip.mp4");
  const QString list = folder.filePath("clip-list.txt");
  const QStringList quiet{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
  *problem = run("ffmpeg", quiet + QStringList{"-f",       "lavfi",
                                               "-i",       "testsrc2=size=1920x1080:rate=25",
                                               "-f",       "lavfi",
                                               "-i",       "sine=frequency=440:sample_rate=48000",
                                               "-t",       QString::number(kClipSeconds),
                                               "-c:v",     "libx264",
                                               "-preset",  "veryfast",
                                               "-g",       "50",
                                               "-pix_fmt", "yuv420p",
                                               "-c:a",     "aac",
                                               "-ac",      "2",
                                               clip});
  if (!problem->isEmpty()) return {};
  QFile listFile(list);
  if (!listFile.open(QIODevice::WriteOnly)) {
    *problem = "cannot write " + list;
    return {};
  }
  for (int repeat = 0; repeat < kRepeats; ++repeat) listFile.write("file 'clip.mp4'\n");
  listFile.close();
  const QString partial = file + ".part.mp4";
  *problem = run("ffmpeg", quiet + QStringList{"-f", "concat", "-safe", "0", "-i", list, "-c",
                                               "copy", "-movflags", "+faststart", partial});
  if (!problem->isEmpty()) return {};
  QFile::remove(clip);
  QFile::rename(partial, file);
  return file;
}

// The run's own PulseAudio server with a null sink, started once and
// stopped at the end of the run; a server named in PULSE_SERVER is used as
// it is.
class SoundServer {
 public:
  static bool ensure() {
    static SoundServer server;
    return server.ready_;
  }
  ~SoundServer() {
    if (started_)
      std::system(QString("sh '%1' stop '%2' >/dev/null 2>&1").arg(script(), dir()).toLocal8Bit());
  }

 private:
  SoundServer() {
    if (qEnvironmentVariableIsSet("PULSE_SERVER")) {
      ready_ = true;
      return;
    }
    ready_ = run("sh", {script(), "start", dir()}).isEmpty();
    started_ = ready_;
    if (ready_) qputenv("PULSE_SERVER", QFile::encodeName("unix:" + dir() + "/native"));
  }
  static QString script() { return CORVILEN_SOURCE_DIR "/tests/sound/pulse-server.sh"; }
  static QString dir() { return CORVILEN_BENCH_MEDIA "/pulse"; }
  bool ready_ = false;
  bool started_ = false;
};

// Runs the window's events until the test holds or the time is up.
// It sleeps between events rather than spinning, so that the threads it
// waits for have the machine's cores.
template <typename Test>
bool waitFor(Test test, int milliseconds = 20000) {
  QElapsedTimer waited;
  waited.start();
  QTimer wake;  // looks at the test at least every 2 ms
  wake.start(2);
  while (!test()) {
    if (waited.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// The window with the preview open at about 640 x 360 and the 2-hour file
// open in it, its sound ready.
std::unique_ptr<corvilen::MainWindow> windowWithFile(const QString& file, QString* problem) {
  auto form = bench::shownWindow();
  form->resize(1280, 800);
  form->preview().setOpen(true);
  if (!form->preview().openVideo(file, problem)) return nullptr;
  Player& player = form->preview().panel()->player();
  // The sound thread opens the device; a note says it failed.
  if (!waitFor([&] { return player.frameIsCurrent(); })) {
    *problem = "no first picture";
    return nullptr;
  }
  QElapsedTimer settle;
  settle.start();
  waitFor([&] { return settle.elapsed() > 500; });
  if (!player.audioNote().isEmpty()) {
    *problem = player.audioNote();
    return nullptr;
  }
  return form;
}

// The window with the 2-hour file open in its preview, or none when the
// benchmark cannot run here (the reason is given to Google Benchmark).
std::unique_ptr<corvilen::MainWindow> twoHourWindow(benchmark::State& state) {
  QString problem;
  const QString file = twoHourFile(&problem);
  if (file.isEmpty()) {
    state.SkipWithError(problem.toUtf8().constData());
    return nullptr;
  }
  if (!SoundServer::ensure()) {
    state.SkipWithError("no sound server");
    return nullptr;
  }
  auto form = windowWithFile(file, &problem);
  if (!form) state.SkipWithError(problem.toUtf8().constData());
  return form;
}

// The longest gap between two turns of a 1 ms timer on the window's thread,
// less the timer's own millisecond: how long the window could not answer.
class StallMeter {
 public:
  StallMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const auto now = Clock::now();
      if (last_ != Clock::time_point{})
        longest_ =
            std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
      last_ = now;
    });
    timer_.start();
  }
  double longestMs() const { return std::max(0.0, longest_ - 1.0); }

 private:
  QTimer timer_;
  Clock::time_point last_{};
  double longest_ = 0;
};

// Seeks the paused player to times spread over the whole file, each far
// from the last, until the picture of that time is shown.
void PlayerSeekTwoHours(benchmark::State& state) {
  auto form = twoHourWindow(state);
  if (!form) return;
  Player& player = form->preview().panel()->player();
  std::mt19937 random(16);
  std::uniform_int_distribution<long long> anywhere(0, player.duration() - 1000);
  std::vector<double> times, cpu;
  StallMeter stalls;
  for (auto _ : state) {
    const long long target = anywhere(random);
    const auto start = Clock::now();
    const double cpuStart = processCpuMs();
    player.seek(target);
    if (!waitFor([&] { return player.frameIsCurrent(); }))
      return state.SkipWithError("no picture after a seek");
    const double took = millisecondsSince(start);
    cpu.push_back(processCpuMs() - cpuStart);
    state.SetIterationTime(took / 1000);
    times.push_back(took);
  }
  state.counters["cpu_median_ms"] = quantile(cpu, 0.5);
  state.counters["median_ms"] = quantile(times, 0.5);
  state.counters["p90_ms"] = quantile(times, 0.9);
  state.counters["max_ms"] = quantile(times, 1.0);
  state.counters["ui_stall_ms"] = stalls.longestMs();
  state.counters["width"] = player.frame().width();
  state.counters["load1"] = loadAverage();
}
BENCHMARK(PlayerSeekTwoHours)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

// One frame forward from a frame on screen somewhere in the file, as the
// FrameForward1 key does.
void PlayerFrameForward(benchmark::State& state) {
  auto form = twoHourWindow(state);
  if (!form) return;
  Player& player = form->preview().panel()->player();
  std::mt19937 random(17);
  std::uniform_int_distribution<long long> anywhere(0, player.duration() - 10000);
  std::vector<double> times;
  int round = 0;
  for (auto _ : state) {
    // Every tenth round starts somewhere else; the others step on.
    if (round++ % 10 == 0) {
      state.PauseTiming();
      player.seek(anywhere(random));
      waitFor([&] { return player.frameIsCurrent(); });
      state.ResumeTiming();
    }
    const auto start = Clock::now();
    FrameForward1(*form)->trigger();
    if (!waitFor([&] { return player.frameIsCurrent(); }))
      return state.SkipWithError("no picture after a step");
    const double took = millisecondsSince(start);
    state.SetIterationTime(took / 1000);
    times.push_back(took);
  }
  state.counters["median_ms"] = quantile(times, 0.5);
  state.counters["p90_ms"] = quantile(times, 0.9);
  state.counters["max_ms"] = quantile(times, 1.0);
  state.counters["load1"] = loadAverage();
}
BENCHMARK(PlayerFrameForward)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// From the play key (PlayPause1) to the first sample of the file's sound at
// the null sink: as the player's clock has it (the sink's own count of
// what it played), and as the sink's monitor, recorded by parec, heard it.
void PlayerPlayKeyToSound(benchmark::State& state) {
  auto form = twoHourWindow(state);
  if (!form) return;
  Player& player = form->preview().panel()->player();
  std::mt19937 random(18);
  std::uniform_int_distribution<long long> anywhere(0, player.duration() - 10000);
  std::vector<double> byClock, byMonitor;
  for (auto _ : state) {
    state.PauseTiming();
    const long long from = anywhere(random);
    player.seek(from);
    waitFor([&] { return player.frameIsCurrent(); });
    testsound::MonitorRecording recording;
    if (!recording.start()) return state.SkipWithError("parec did not start");
    // The recording is under way before the key.
    QElapsedTimer settle;
    settle.start();
    waitFor([&] { return settle.elapsed() > 300; });
    state.ResumeTiming();
    const auto pressed = Clock::now();
    PlayPause1(*form)->trigger();
    // The clock leaves the start once the sink has played something; the
    // first sample was played as long before as the clock has run.
    if (!waitFor([&] { return player.position() > from; }, 5000))
      return state.SkipWithError("the clock did not start");
    const auto seen = Clock::now();
    const double ran = static_cast<double>(player.position() - from);
    const double clockMs = std::chrono::duration<double, std::milli>(seen - pressed).count() - ran;
    state.SetIterationTime(std::max(0.0, clockMs) / 1000);
    state.PauseTiming();
    QElapsedTimer hear;
    hear.start();
    waitFor([&] { return hear.elapsed() > 300; });
    PlayPause1(*form)->trigger();
    recording.stop();
    byClock.push_back(clockMs);
    if (const auto heard = recording.onset(1000))
      byMonitor.push_back(std::chrono::duration<double, std::milli>(*heard - pressed).count());
    state.ResumeTiming();
  }
  state.counters["clock_median_ms"] = quantile(byClock, 0.5);
  state.counters["clock_max_ms"] = quantile(byClock, 1.0);
  state.counters["monitor_median_ms"] = quantile(byMonitor, 0.5);
  state.counters["monitor_max_ms"] = quantile(byMonitor, 1.0);
  state.counters["heard"] = static_cast<double>(byMonitor.size());
  state.counters["load1"] = loadAverage();
}
BENCHMARK(PlayerPlayKeyToSound)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);

// 60 s of playing from the middle of the file. Every 10 ms the sound's
// clock is compared with the frame on screen: the lag is how far the clock
// has passed the end of that frame (0 while the frame is the clock's).
// The drift is the mean lag of the last 10 s less that of the first 10 s.
// The window's longest stall while playing is measured alongside.
void sixtySecondsInSync(benchmark::State& state) {
  auto form = twoHourWindow(state);
  if (!form) return;
  Player& player = form->preview().panel()->player();
  const double frameMs = 1000.0 / player.frameRate();
  std::vector<double> lags, first, last;
  double stall = 0;
  for (auto _ : state) {
    player.seek(player.duration() / 2);
    waitFor([&] { return player.frameIsCurrent(); });
    lags.clear();
    StallMeter stalls;
    QTimer sample;
    sample.setTimerType(Qt::PreciseTimer);
    sample.setInterval(10);
    const long long from = player.duration() / 2;
    QObject::connect(&sample, &QTimer::timeout, [&] {
      const long long at = player.position();
      if (!player.isPlaying() || at <= from || player.frameTime() < 0) return;
      // The frame on screen ends where the frame after the one asked for begins.
      const double shownEnd =
          (std::floor(static_cast<double>(player.frameTime()) / frameMs + 1e-9) + 1) * frameMs;
      const double lag = std::max(0.0, static_cast<double>(at) - shownEnd);
      lags.push_back(lag);
      if (at - from < 10000) first.push_back(lag);
      if (at - from > 50000) last.push_back(lag);
    });
    player.play();
    sample.start();
    waitFor([&] { return player.position() >= from + 60000; }, 70000);
    player.pause();
    sample.stop();
    stall = stalls.longestMs();
  }
  const auto mean = [](const std::vector<double>& values) {
    double sum = 0;
    for (double value : values) sum += value;
    return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
  };
  state.counters["frame_ms"] = frameMs;
  state.counters["lag_mean_ms"] = mean(lags);
  state.counters["lag_p99_ms"] = quantile(lags, 0.99);
  state.counters["lag_max_ms"] = quantile(lags, 1.0);
  state.counters["drift_ms"] = mean(last) - mean(first);
  state.counters["ui_stall_ms"] = stall;
  state.counters["samples"] = static_cast<double>(lags.size());
  state.counters["load1"] = loadAverage();
}
void PlayerSixtySecondsInSync(benchmark::State& state) { sixtySecondsInSync(state); }
BENCHMARK(PlayerSixtySecondsInSync)->Iterations(1)->Unit(benchmark::kSecond);

// The slider dragged over the whole file for 10 s, a move every 16 ms as a
// mouse gives them: the window's longest stall meanwhile.
void PlayerStallWhileSeeking(benchmark::State& state) {
  auto form = twoHourWindow(state);
  if (!form) return;
  PreviewPanel& panel = *form->preview().panel();
  std::mt19937 random(19);
  std::uniform_int_distribution<int> anywhere(0, panel.slider()->maximum());
  double stall = 0;
  int pictures = 0;
  for (auto _ : state) {
    StallMeter stalls;
    QTimer drag;
    drag.setInterval(16);
    QObject::connect(&drag, &QTimer::timeout, [&] { panel.slider()->setValue(anywhere(random)); });
    QObject::connect(&panel.player(), &Player::frameReady, &drag, [&] { ++pictures; });
    drag.start();
    QElapsedTimer dragging;
    dragging.start();
    waitFor([&] { return dragging.elapsed() > 10000; }, 15000);
    drag.stop();
    stall = stalls.longestMs();
  }
  state.counters["ui_stall_ms"] = stall;
  state.counters["pictures"] = pictures;
  state.counters["load1"] = loadAverage();
}
BENCHMARK(PlayerStallWhileSeeking)->Iterations(1)->Unit(benchmark::kSecond);

// The yardstick for the two stalls above: the same window with the file
// open, paused and left alone for 10 s. On a busy machine the window's
// thread waits for a core now and then whatever the player does.
void PlayerStallWhileIdle(benchmark::State& state) {
  auto form = twoHourWindow(state);
  if (!form) return;
  double stall = 0;
  for (auto _ : state) {
    StallMeter stalls;
    QElapsedTimer idle;
    idle.start();
    waitFor([&] { return idle.elapsed() > 10000; }, 15000);
    stall = stalls.longestMs();
  }
  state.counters["ui_stall_ms"] = stall;
  state.counters["load1"] = loadAverage();
}
BENCHMARK(PlayerStallWhileIdle)->Iterations(1)->Unit(benchmark::kSecond);

// The sound on a sink of another rate than the file's, and on one that
// sleeps when idle: a second null sink at 44,100 Hz in the same server,
// made the default for these figures (the window's sound library talks to
// one server per process), with module-suspend-on-idle at one second.
class SleepySink {
 public:
  explicit SleepySink(bool makeDefault) {
    if (!SoundServer::ensure()) return;
    if (!loaded()) {
      run("pactl", {"load-module", "module-null-sink", "sink_name=corvilen_sleepy", "rate=44100",
                    "channels=2"});
      run("pactl", {"load-module", "module-suspend-on-idle", "timeout=1"});
    }
    ready_ = loaded();
    if (ready_ && makeDefault) use("corvilen_sleepy");
    switched_ = makeDefault;
  }
  ~SleepySink() {
    if (switched_) use("corvilen_test");
  }
  // Makes the sink the default and waits until the sound library knows.
  // The server's stream of silence stays on its own sink: it would follow
  // the default and keep the other awake.
  static void use(const QString& sink) {
    // A stream at 44.1 kHz holds the sink meanwhile: a sleeping sink would
    // take the rate of the stream of silence while it passes through.
    QProcess holder;
    if (sink == "corvilen_sleepy") {
      holder.start("pacat",
                   {"--playback", "--raw", "--rate=44100", "--device=" + sink, "/dev/zero"});
      holder.waitForStarted(5000);
      waitFor([] { return sinks().contains(QRegularExpression("corvilen_sleepy.*RUNNING")); },
              5000);
    }
    run("pactl", {"set-default-sink", sink});
    QProcess pactl;
    pactl.start("pactl", {"list", "sink-inputs"});
    pactl.waitForFinished(5000);
    QString input;
    for (const QString& line : QString::fromUtf8(pactl.readAllStandardOutput()).split('\n')) {
      if (line.startsWith("Sink Input #")) input = line.mid(12).trimmed();
      if (line.contains("media.name = \"keep-running\"") && !input.isEmpty())
        run("pactl", {"move-sink-input", input, "corvilen_test"});
    }
    if (holder.state() != QProcess::NotRunning) {
      holder.kill();
      holder.waitForFinished(5000);
    }
    waitFor([&] { return QMediaDevices::defaultAudioOutput().id() == sink.toUtf8(); }, 5000);
  }
  bool ready() const { return ready_; }
  static bool asleep() {
    return sinks().contains(QRegularExpression("corvilen_sleepy.*SUSPENDED"));
  }

 private:
  static QString sinks() {
    QProcess pactl;
    pactl.start("pactl", {"list", "short", "sinks"});
    pactl.waitForFinished(5000);
    return QString::fromUtf8(pactl.readAllStandardOutput());
  }
  static bool loaded() { return sinks().contains("corvilen_sleepy"); }
  bool ready_ = false;
  bool switched_ = false;
};

// 10 s of a 1 kHz tone at the given rate, made once.
QString toneAt(int rate, QString* problem) {
  const QDir folder(CORVILEN_BENCH_MEDIA);
  QDir().mkpath(folder.path());
  const QString file = folder.filePath(QString("tone-%1.flac").arg(rate));
  if (QFileInfo(file).size() > 0) return file;
  *problem =
      run("ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                     QString("sine=frequency=1000:sample_rate=%1:duration=10").arg(rate), "-c:a",
                     "flac", file});
  return problem->isEmpty() ? file : QString();
}

// From the play key (PlayPause1) to the first sample of the tone at the
// sink's monitor. Asleep: the sink has been suspended for 3 s before each
// key, and the recording starts after the key so that it wakes nothing.
void playKeyToFirstSample(benchmark::State& state, int fileRate, bool asleep) {
  SleepySink sleepy(asleep);
  if (!sleepy.ready()) return state.SkipWithError("no sound server");
  QString problem;
  const QString file = toneAt(fileRate, &problem);
  if (file.isEmpty()) return state.SkipWithError(problem.toUtf8().constData());
  auto form = windowWithFile(file, &problem);
  if (!form) return state.SkipWithError(problem.toUtf8().constData());
  Player& player = form->preview().panel()->player();
  std::vector<double> heardAfter;
  for (auto _ : state) {
    state.PauseTiming();
    player.seek(1000);
    testsound::MonitorRecording recording;
    if (asleep) {
      if (!waitFor([] { return SleepySink::asleep(); }, 10000))
        return state.SkipWithError("the sink did not go to sleep");
      QElapsedTimer slept;
      slept.start();
      waitFor([&] { return slept.elapsed() > 3000; }, 5000);
    } else {
      if (!recording.start()) return state.SkipWithError("parec did not start");
      QElapsedTimer settle;
      settle.start();
      waitFor([&] { return settle.elapsed() > 300; });
    }
    const auto pressed = Clock::now();
    PlayPause1(*form)->trigger();
    if (asleep && !recording.start()) return state.SkipWithError("parec did not start");
    QElapsedTimer hear;
    hear.start();
    waitFor([&] { return hear.elapsed() > 600; });
    PlayPause1(*form)->trigger();
    recording.stop();
    const auto heard = recording.onset(1000);
    if (!heard) return state.SkipWithError("the tone was not heard");
    const double took = std::chrono::duration<double, std::milli>(*heard - pressed).count();
    heardAfter.push_back(took);
    state.SetIterationTime(std::max(0.0, took) / 1000);
    state.ResumeTiming();
  }
  state.counters["median_ms"] = quantile(heardAfter, 0.5);
  state.counters["max_ms"] = quantile(heardAfter, 1.0);
  state.counters["sink_rate"] = QMediaDevices::defaultAudioOutput().preferredFormat().sampleRate();
  state.counters["load1"] = loadAverage();
}

void PlayerPlayKeyToSoundAsleepSink(benchmark::State& state) {
  playKeyToFirstSample(state, 48000, true);
}
BENCHMARK(PlayerPlayKeyToSoundAsleepSink)
    ->Name("PlayerPlayKeyToSound/sink:44100Hz_asleep/file:48000Hz")
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void PlayerPlayKeyToSoundOtherRate(benchmark::State& state) {
  playKeyToFirstSample(state, 44100, false);
}
BENCHMARK(PlayerPlayKeyToSoundOtherRate)
    ->Name("PlayerPlayKeyToSound/sink:48000Hz_awake/file:44100Hz")
    ->Iterations(12)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void PlayerSixtySecondsInSyncOtherRate(benchmark::State& state) {
  SleepySink sleepy(true);
  if (!sleepy.ready()) return state.SkipWithError("no sound server");
  sixtySecondsInSync(state);
  state.counters["sink_rate"] = QMediaDevices::defaultAudioOutput().preferredFormat().sampleRate();
}
BENCHMARK(PlayerSixtySecondsInSyncOtherRate)
    ->Name("PlayerSixtySecondsInSync/sink:44100Hz/file:48000Hz")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Twenty random keys of play, range, seek and step, 100 ms apart, then the
// play key: how long after it the sink plays the first sample (by the
// player's clock, as PlayerPlayKeyToSound reckons it), so that nothing left
// over from the burst holds the next play up.
void PlayerPlayKeyAfterBurst(benchmark::State& state) {
  auto form = twoHourWindow(state);
  if (!form) return;
  Player& player = form->preview().panel()->player();
  std::mt19937 random(27);
  const std::vector<QAction*> keys{
      PlayPause1(*form),      PlayBeforeStart1(*form), PlayStartOfEvent1(*form),
      PlayEndOfEvent1(*form), PlayAfterEnd1(*form),    SeekForward1(*form),
      SeekBack1(*form),       FrameForward1(*form),    FrameBack1(*form)};
  std::uniform_int_distribution<std::size_t> anyKey(0, keys.size() - 1);
  std::vector<double> byClock;
  for (auto _ : state) {
    state.PauseTiming();
    for (int press = 0; press < 20; ++press) {
      keys[anyKey(random)]->trigger();
      QElapsedTimer pause;
      pause.start();
      waitFor([&] { return pause.elapsed() > 100; });
    }
    if (player.isPlaying()) PlayPause1(*form)->trigger();
    QElapsedTimer settle;
    settle.start();
    waitFor([&] { return settle.elapsed() > 300; });
    const long long from = player.position();
    state.ResumeTiming();
    const auto pressed = Clock::now();
    PlayPause1(*form)->trigger();
    if (!waitFor([&] { return player.position() > from; }, 5000))
      return state.SkipWithError("the clock did not start");
    const double ran = static_cast<double>(player.position() - from);
    const double clockMs = millisecondsSince(pressed) - ran;
    state.SetIterationTime(std::max(0.0, clockMs) / 1000);
    byClock.push_back(clockMs);
    state.PauseTiming();
    PlayPause1(*form)->trigger();
    state.ResumeTiming();
  }
  state.counters["clock_median_ms"] = quantile(byClock, 0.5);
  state.counters["clock_max_ms"] = quantile(byClock, 1.0);
  state.counters["load1"] = loadAverage();
}
BENCHMARK(PlayerPlayKeyAfterBurst)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A very large video (8000 x 8000, one MJPEG frame) chosen while another
// file plays on: how long the command holds the window before it returns,
// the window's longest stall while the file is probed and its first frame
// decoded off its thread, and the whole opening. The test of the same case
// checks only that the opening runs beside the window.
void PlayerOpenLargeVideo(benchmark::State& state) {
  const QString large = QDir(CORVILEN_BENCH_MEDIA).filePath("large-8000.avi");
  if (QFileInfo(large).size() == 0) {
    QDir().mkpath(CORVILEN_BENCH_MEDIA);
    const QString problem =
        run("ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       "color=c=blue:s=8000x8000:r=25,format=yuvj420p", "-frames:v", "1", "-c:v",
                       "mjpeg", "-q:v", "31", large});
    if (!problem.isEmpty()) return state.SkipWithError(problem.toUtf8().constData());
  }
  auto form = twoHourWindow(state);
  if (!form) return;
  PreviewPanel& panel = *form->preview().panel();
  std::vector<double> command, stall, opening;
  for (auto _ : state) {
    StallMeter stalls;
    const auto chosen = Clock::now();
    form->preview().openChosenVideo(large);
    command.push_back(millisecondsSince(chosen));
    if (!waitFor([&] { return !panel.isOpeningVideo(); }))
      return state.SkipWithError("the large video did not open");
    opening.push_back(millisecondsSince(chosen));
    stall.push_back(stalls.longestMs());
    state.SetIterationTime(opening.back() / 1000);
    QString problem;
    state.PauseTiming();
    const QString back = twoHourFile(&problem);
    if (!form->preview().openVideo(back, &problem))
      return state.SkipWithError(problem.toUtf8().constData());
    state.ResumeTiming();
  }
  state.counters["command_ms"] = quantile(command, 1.0);
  state.counters["ui_stall_ms"] = quantile(stall, 1.0);
  state.counters["opening_median_ms"] = quantile(opening, 0.5);
  state.counters["load1"] = loadAverage();
}
BENCHMARK(PlayerOpenLargeVideo)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
