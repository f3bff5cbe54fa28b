// The live preview: one frame made on the picture thread and shown, a
// keystroke to the redrawn preview with 100,000 events open, a seek in a
// 1080p H.264 video, and the memory after 10,000 edits.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <memory>

#include "BenchSupport.h"
#include "FormParts.h"
#include "PreviewLink.h"
#include "PreviewPanel.h"
#include "TestVideo.h"

using namespace corvilen;
using corvilen::bench::residentKilobytes;
using corvilen::preview::PreviewPanel;

namespace {

// The demo script opened in a shown window with the preview open and its
// frame at 640 x 480, first event current.
std::unique_ptr<corvilen::MainWindow> demoWindow(const QString& path) {
  auto form = bench::shownWindow();
  form->openScript(path);
  form->preview().setOpen(true);
  form->preview().panel()->backgroundBox()->setCurrentIndex(1);
  QCoreApplication::processEvents();
  return form;
}

// Until the picture thread has delivered the picture asked for last.
void waitForPicture(PreviewPanel& panel) {
  while (!panel.player().frameIsCurrent()) QCoreApplication::processEvents();
}

// Sizes the dock so that the frame widget is exactly width x height.
void frameSize(corvilen::MainWindow& form, int width, int height) {
  PreviewPanel& panel = *form.preview().panel();
  QDockWidget* dock = form.preview().dock();
  dock->setFloating(true);
  const QSize extra = dock->size() - panel.frame()->size();
  dock->resize(QSize(width, height) + extra);
  QCoreApplication::processEvents();
}

QString demoCopy(const QTemporaryDir& folder) {
  const QString path = folder.filePath("demo.ssa");
  QFile::copy(CORVILEN_EXAMPLES "/demo.ssa", path);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  return path;
}

// One frame of the demo's first event rendered by libass and painted, at a
// new time each round so that nothing is served from a cache.
void PreviewFrame640x480(benchmark::State& state) {
  QTemporaryDir folder;
  auto form = demoWindow(demoCopy(folder));
  frameSize(*form, 640, 480);
  PreviewPanel& panel = *form->preview().panel();
  const bool video = state.range(0) != 0;
  if (video) {
    testvideo::VideoShape shape;
    shape.width = 640;
    shape.height = 480;
    shape.frames = 150;
    const QString file = folder.filePath("frame.mp4");
    if (!testvideo::write(file, shape).isEmpty()) return state.SkipWithError("no video");
    QString error;
    if (!form->preview().openVideo(file, &error)) return state.SkipWithError("video unread");
  }
  long long time = 1000;
  for (auto _ : state) {
    time = time >= 4400 ? 1000 : time + 40;
    panel.setTime(time);
    // The picture thread makes the picture (the video's frame and the
    // subtitles); then it is painted.
    waitForPicture(panel);
    panel.frame()->repaint();
  }
  state.counters["width"] = panel.frame()->frame().width();
  state.counters["height"] = panel.frame()->frame().height();
}
BENCHMARK(PreviewFrame640x480)->ArgName("video")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A window with count events of a fifth of a second, the middle one current,
// with the preview open.
std::unique_ptr<corvilen::MainWindow> largeWindow(int count) {
  auto form = bench::windowWithEvents(count, bench::Unlock::Guarded);
  form->preview().setOpen(true);
  form->preview().panel()->backgroundBox()->setCurrentIndex(1);
  frameSize(*form, 640, 480);
  return form;
}

// The text box is found once, before the timing, so that the lookup by
// objectName is not measured.
void typeKey(QWidget* editor, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(editor, &press);
  QApplication::sendEvent(editor, &release);
}

// A key typed into the text (and taken back with Backspace the next round)
// until the preview has painted the changed event.
void PreviewKeystroke(benchmark::State& state) {
  auto form = largeWindow(static_cast<int>(state.range(0)));
  corvilen::TRichEdit* editor = RichEdit1(*form);
  editor->setFocus();
  editor->moveCursor(QTextCursor::End);
  PreviewPanel& panel = *form->preview().panel();
  bool typed = false;
  for (auto _ : state) {
    if (typed)
      typeKey(editor, Qt::Key_Backspace, QString());
    else
      typeKey(editor, Qt::Key_X, "x");
    typed = !typed;
    waitForPicture(panel);
    panel.frame()->repaint();
  }
  state.counters["events"] = form->document().eventCount();
}
BENCHMARK(PreviewKeystroke)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Resident memory after 10,000 edits (keystrokes, each redrawn) compared
// with before them, after a first 1,000 to fill caches.
void PreviewMemoryOverEdits(benchmark::State& state) {
  auto form = largeWindow(1000);
  corvilen::TRichEdit* editor = RichEdit1(*form);
  editor->setFocus();
  editor->moveCursor(QTextCursor::End);
  PreviewPanel& panel = *form->preview().panel();
  const auto edit = [&](int round) {
    typeKey(editor, round % 2 ? Qt::Key_Backspace : Qt::Key_X, round % 2 ? QString() : "x");
    waitForPicture(panel);
    panel.frame()->repaint();
  };
  for (int round = 0; round < 1000; ++round) edit(round);
  long before = 0, after = 0;
  for (auto _ : state) {
    before = residentKilobytes();
    for (int round = 0; round < 10'000; ++round) edit(round);
    after = residentKilobytes();
  }
  state.counters["rss_before_kB"] = static_cast<double>(before);
  state.counters["growth_kB"] = static_cast<double>(after - before);
}
BENCHMARK(PreviewMemoryOverEdits)->Iterations(1)->Unit(benchmark::kMillisecond);

// Seeks a 1080p H.264 video (key frame every 2 s, 25 fps; bframes:1 with two
// B-frames between reference frames as encoders make by default) to event
// starts spread over the file, each far from the last, as selecting events
// does.
void VideoSeek1080p(benchmark::State& state) {
  static QTemporaryDir folder;
  const int bFrames = state.range(0) ? 2 : 0;
  const QString file = folder.filePath(QString("seek1080-b%1.mp4").arg(bFrames));
  const QString written = QFile::exists(file) ? QString() : [&] {
    testvideo::VideoShape shape;
    shape.bFrames = bFrames;
    shape.codec = "libx264";
    shape.width = 1920;
    shape.height = 1080;
    shape.frames = 25 * 20;
    shape.keyFrameInterval = 50;
    return testvideo::write(file, shape);
  }();
  if (!written.isEmpty()) return state.SkipWithError(written.toUtf8().constData());
  preview::VideoSource video;
  if (!video.open(file)) return state.SkipWithError(video.errorText().toUtf8().constData());
  // Event starts 1.96 s after a key frame at worst: 49 frames to decode.
  const long long starts[] = {13960, 1960, 9960, 5960, 17960, 3000, 11500, 7800};
  std::size_t next = 0;
  for (auto _ : state) {
    const QImage frame = video.frameAt(starts[next], QSize(640, 360));
    if (frame.isNull()) return state.SkipWithError("no frame");
    next = (next + 1) % std::size(starts);
  }
}
BENCHMARK(VideoSeek1080p)->ArgName("bframes")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
