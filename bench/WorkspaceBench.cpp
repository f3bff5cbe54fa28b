// The timing workspace with the preview shown beside it closed: one
// keystroke in the text box (the handler, and the picture the preview then
// makes off the window's thread) and the undo and redo of a deleted event
// with the list's repaint, on the generated mix and on the mixed script, at
// 1,000 to 100,000 events. Memory and the open are measured in fresh
// processes (FirstOpenBench.cpp).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <map>
#include <memory>

#include "BenchSupport.h"
#include "FormParts.h"
#include "PreviewLink.h"
#include "PreviewPanel.h"

using namespace corvilen;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QString scriptFile(bench::ScriptKind kind, int eventCount) {
  static QTemporaryDir folder;
  static std::map<std::pair<int, int>, QString> written;
  QString& path = written[{static_cast<int>(kind), eventCount}];
  if (path.isEmpty()) {
    path =
        folder.filePath(QString("workspace-%1-%2.ssa").arg(static_cast<int>(kind)).arg(eventCount));
    bench::writeScript(path, kind, eventCount);
  }
  return path;
}

// Until the preview has read the script's times (a few turns) and the
// picture thread has delivered the picture asked for last.
void waitForPicture(preview::PreviewPanel& panel) {
  while (panel.scene().reading() || !panel.player().frameIsCurrent()) {
    QEventLoop loop;
    QTimer::singleShot(1, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

struct Workspace {
  std::unique_ptr<corvilen::MainWindow> form;
  bool previewShown = false;
};

// The shown window with the script opened from its file, the preview shown
// or closed (as the settings remember it), the middle event current and the
// caret at the end of its text.
Workspace workspace(const benchmark::State& state) {
  const auto kind = state.range(0) == 0 ? bench::ScriptKind::Plain : bench::ScriptKind::Mixed;
  const int eventCount = static_cast<int>(state.range(2));
  Workspace shown;
  shown.previewShown = state.range(1) != 0;
  shown.form = bench::shownWindow();
  corvilen::MainWindow& form = *shown.form;
  form.preview().setOpen(shown.previewShown);
  QCoreApplication::processEvents();
  form.openScript(scriptFile(kind, eventCount));
  form.guarded([&] {
    ListBox3(form)->setItemIndex(eventCount / 2);
    form.ListBox3Click();
  });
  RichEdit1(form)->setFocus();
  RichEdit1(form)->moveCursor(QTextCursor::End);
  QCoreApplication::processEvents();
  if (shown.previewShown) waitForPicture(*form.preview().panel());
  return shown;
}

// The text box is found once, before the timing, so that the lookup by
// objectName is not measured.
void typeKey(QWidget* editor, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(editor, &press);
  QApplication::sendEvent(editor, &release);
}

// A key typed at the end of the text (and taken back with Backspace the next
// round). Time is the handler's: the key's press and release, the edit, the
// list's row, the checks and the preview's request; picture_ms is from the
// key until the preview's new picture is delivered, made on the picture
// thread.
void WorkspaceKeystroke(benchmark::State& state) {
  Workspace shown = workspace(state);
  corvilen::MainWindow& form = *shown.form;
  preview::PreviewPanel& panel = *form.preview().panel();
  corvilen::TRichEdit* editor = RichEdit1(form);
  bool typed = false;
  double pictures = 0;
  double slowestHandler = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    if (typed)
      typeKey(editor, Qt::Key_Backspace, QString());
    else
      typeKey(editor, Qt::Key_X, "x");
    const double handler = millisecondsSince(start);
    state.SetIterationTime(handler / 1000.0);
    slowestHandler = std::max(slowestHandler, handler);
    typed = !typed;
    // The repaint of the row and what the window posted, outside the handler.
    QCoreApplication::processEvents();
    if (shown.previewShown) waitForPicture(panel);
    pictures += millisecondsSince(start);
  }
  state.counters["events"] = form.document().eventCount();
  state.counters["slowest_handler_ms"] = slowestHandler;
  state.counters["picture_ms"] = pictures / static_cast<double>(state.iterations());
}

// Each iteration one undo or one redo of a deleted event in the middle,
// with the list's repaint (and, with the preview shown, its request for the
// picture; picture_ms until it is delivered).
void WorkspaceUndoDelete(benchmark::State& state) {
  Workspace shown = workspace(state);
  corvilen::MainWindow& form = *shown.form;
  preview::PreviewPanel& panel = *form.preview().panel();
  form.guarded([&] { form.DeleteEevent1Click(); });
  QCoreApplication::processEvents();
  bool undo = true;
  double pictures = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    form.guarded([&] {
      if (undo)
        form.Undo1Click();
      else
        form.Redo1Click();
    });
    undo = !undo;
    QCoreApplication::processEvents();
    state.SetIterationTime(millisecondsSince(start) / 1000.0);
    if (shown.previewShown) waitForPicture(panel);
    pictures += millisecondsSince(start);
  }
  state.counters["events"] = form.document().eventCount();
  state.counters["picture_ms"] = pictures / static_cast<double>(state.iterations());
}

void workspaceArguments(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"script", "preview", "events"})
      ->ArgsProduct({{0, 1}, {0, 1}, {1000, 10'000, 100'000}})
      ->UseManualTime();
}

}  // namespace

BENCHMARK(WorkspaceKeystroke)->Apply(workspaceArguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorkspaceUndoDelete)->Apply(workspaceArguments)->Unit(benchmark::kMillisecond);
