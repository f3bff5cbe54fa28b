// Open, Apply and one keystroke's text transfer on generated scripts of
// 1,000 to 100,000 events.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "EventLine.h"
#include "Script.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

// Dialogs that never wait for a person; an error would spoil the figures,
// so it ends the run.
class SilentDialogs : public Dialogs {
 public:
  void warning(QWidget*, const QString& text, const QString&) override { fail(text); }
  void error(QWidget*, const QString& text) override { fail(text); }
  QString openFileName(QWidget*, const QString&) override { return {}; }
  QString saveFileName(QWidget*, const QString&) override { return {}; }
  UnappliedChoice askApplyChanges(QWidget*) override { return UnappliedChoice::Discard; }
  int showModal(QDialog*) override { return 0; }
  void openUrl(const QUrl&) override {}

 private:
  [[noreturn]] static void fail(const QString& text) { qFatal("%s", qPrintable(text)); }
};

// A mix of the three event types with inline tags and line breaks, as a long
// film's subtitles would look. Written line by line, so that making the file
// adds nothing to the peak memory the benchmarks report.
void writeGeneratedScript(const QString& path, int eventCount) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  const std::string subtitle = templateLine(TemplateEnd::FiveSeconds);
  const std::string scroll =
      replaceField(subtitle, columns::kEffectWithSeparator, effectWithSeparator(EventType::Scroll));
  const std::string banner =
      replaceField(subtitle, columns::kEffectWithSeparator, effectWithSeparator(EventType::Banner));
  Lines lines = headerTemplate();
  for (int i = 0; i < eventCount; ++i) {
    const std::string& base = i % 50 == 0 ? scroll : i % 50 == 25 ? banner : subtitle;
    lines.push_back(replaceText(
        base, "Line " + std::to_string(i) + " of the {\\i1}subtitles{\\i0}\\Nand its second line"));
    const std::string bytes = serializeLines(lines);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    lines.clear();
  }
}

QTemporaryDir& scratchFolder() {
  static QTemporaryDir folder;
  return folder;
}

// One script file per size, written once.
QString scriptOf(int eventCount) {
  static std::map<int, QString> written;
  QString& path = written[eventCount];
  if (path.isEmpty()) {
    path = scratchFolder().filePath(QString("events%1.ssa").arg(eventCount));
    writeGeneratedScript(path, eventCount);
  }
  return path;
}

std::unique_ptr<TForm1> openedWindow(int eventCount) {
  auto form = std::make_unique<TForm1>();
  form->setDialogs(std::make_unique<SilentDialogs>());
  form->show();
  QApplication::processEvents();
  form->openScript(scriptOf(eventCount));
  return form;
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void EmptyWindow(benchmark::State& state) {
  for (auto _ : state) {
    auto form = std::make_unique<TForm1>();
    form->setDialogs(std::make_unique<SilentDialogs>());
    form->show();
    QApplication::processEvents();
  }
  state.counters["peak_MB"] = peakMegabytes();
}

void Open(benchmark::State& state) {
  const int eventCount = static_cast<int>(state.range(0));
  const QString path = scriptOf(eventCount);
  for (auto _ : state) {
    state.PauseTiming();
    auto form = std::make_unique<TForm1>();
    form->setDialogs(std::make_unique<SilentDialogs>());
    form->show();
    QApplication::processEvents();
    state.ResumeTiming();

    form->openScript(path);
    QApplication::processEvents();

    state.PauseTiming();
    if (form->document().eventSelection() != 0)
      state.SkipWithError("the first event was not loaded");
    form.reset();
    state.ResumeTiming();
  }
  state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
  state.counters["peak_MB"] = peakMegabytes();
}

void Apply(benchmark::State& state) {
  const int eventCount = static_cast<int>(state.range(0));
  auto form = openedWindow(eventCount);
  for (auto _ : state) {
    form->Button1Click();
    QApplication::processEvents();
  }
  state.counters["peak_MB"] = peakMegabytes();
}

void Keystroke(benchmark::State& state) {
  const int eventCount = static_cast<int>(state.range(0));
  auto form = openedWindow(eventCount);
  form->ListBox3->setItemIndex(eventCount / 2);
  form->ListBox3Click();
  for (auto _ : state) {
    form->RichEdit1KeyUp();
    QApplication::processEvents();
  }
}

}  // namespace

BENCHMARK(EmptyWindow)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Open)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Apply)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Keystroke)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
