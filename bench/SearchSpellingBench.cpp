// Find, replace and spelling: a find that walks every event and Replace all
// of a word with its undo at 1,000 to 1,000,000 events; at 100,000 events a
// whole script's spell check on a worker thread, and a keystroke with the
// underline on.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QStatusBar>
#include <QTextCursor>
#include <algorithm>
#include <ctime>
#include <future>
#include <random>

#include "BenchSupport.h"
#include "EventLine.h"
#include "FindReplaceDialog.h"
#include "FormParts.h"
#include "SpellChecker.h"
#include "SpellingFindings.h"

using namespace corvilen;

namespace {

constexpr int kEvents = 100'000;

// The window with the mixed events, "Line N of the {\i1}subtitles{\i0}\Nand
// its second line".
std::unique_ptr<corvilen::MainWindow> searchWindow(int events = kEvents) {
  auto form = bench::windowWithEvents(events);
  QCoreApplication::processEvents();
  return form;
}

void ask(corvilen::MainWindow& form, const QString& pattern, SearchOptions options,
         const QString& replacement = {}) {
  FindReplaceDialog* dialog = form.findDialog();
  dialog->FindText->setText(pattern);
  dialog->ReplaceText->setText(replacement);
  dialog->MatchCase->setChecked(options.matchCase);
  dialog->WholeWord->setChecked(options.wholeWord);
  dialog->RegularExpression->setChecked(options.regularExpression);
  dialog->SkipTags->setChecked(options.skipTags);
}

// kind:0 a word, kind:1 an expression; neither is in the script, so each
// find reads every event and comes back to where it started. The search
// must finish (never be refused as too costly), within 1 s at 1,000,000
// events.
void FindAcrossEvents(benchmark::State& state) {
  auto form = searchWindow(static_cast<int>(state.range(1)));
  const bool expression = state.range(0) != 0;
  ask(*form, expression ? "sub[a-z]+les{2}" : "nowhere",
      {.wholeWord = true, .regularExpression = expression});
  for (auto _ : state) {
    form->FindNext1Click();
    if (!form->statusBar()->currentMessage().endsWith("was not found."))
      state.SkipWithError("the find did not walk every event");
  }
  state.counters["events"] = form->document().eventCount();
}
BENCHMARK(FindAcrossEvents)
    ->ArgNames({"kind", "events"})
    ->ArgsProduct({{0, 1}, {1000, 10000, 100000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FindAcrossEvents)
    ->ArgNames({"kind", "events"})
    ->ArgsProduct({{0, 1}, {1000000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// One word replaced in every event (within 3 s at 1,000,000 events), then
// undone: the two are timed apart.
void ReplaceAllAndUndo(benchmark::State& state) {
  auto form = searchWindow(static_cast<int>(state.range(0)));
  ask(*form, "second", {.wholeWord = true}, "other");
  for (auto _ : state) {
    form->findDialog()->ReplaceAll->click();
    QCoreApplication::processEvents();
    state.PauseTiming();
    if (!form->document().canUndo()) state.SkipWithError("Replace all did not finish");
    form->Undo1Click();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["events"] = form->document().eventCount();
}
BENCHMARK(ReplaceAllAndUndo)
    ->ArgName("events")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(ReplaceAllAndUndo)
    ->ArgName("events")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void UndoOfReplaceAll(benchmark::State& state) {
  auto form = searchWindow();
  ask(*form, "second", {.wholeWord = true}, "other");
  for (auto _ : state) {
    state.PauseTiming();
    form->findDialog()->ReplaceAll->click();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    form->Undo1Click();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(UndoOfReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(5);

std::optional<Dictionary> englishDictionary() {
  return findDictionary(installedDictionaries(), "en_US");
}

// Words of the installed English dictionary, as many as asked, spread over it.
std::vector<std::string> dictionaryWords(const Dictionary& dictionary, std::size_t count) {
  QFile file(dictionary.wordsPath);
  std::vector<std::string> all;
  if (file.open(QIODevice::ReadOnly)) {
    file.readLine();
    while (!file.atEnd()) {
      const QByteArray word = file.readLine().trimmed().split('/').front();
      if (!word.isEmpty()) all.push_back(word.toStdString());
    }
  }
  std::vector<std::string> chosen;
  for (std::size_t i = 0; i < count && !all.empty(); ++i)
    chosen.push_back(all[i * all.size() / count]);
  return chosen;
}

// 100,000 events of eight words each drawn from 5,000 of the dictionary's
// words and 200 misspellings, with tags and a line break.
std::vector<std::string> wordyEvents(const Dictionary& dictionary) {
  std::vector<std::string> words = dictionaryWords(dictionary, 5000);
  for (int i = 0; i < 200; ++i) {
    std::string wrong = "qz";
    wrong += static_cast<char>('a' + i % 26);
    wrong += static_cast<char>('a' + i / 26);
    words.push_back(wrong + "ent");
  }
  std::mt19937 random(20);
  std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
  const std::string base = templateLine(TemplateEnd::FiveSeconds);
  std::vector<std::string> events;
  events.reserve(kEvents);
  for (int event = 0; event < kEvents; ++event) {
    std::string text = "{\\i1}";
    for (int word = 0; word < 8; ++word) {
      text += words[pick(random)];
      text += word == 3 ? "{\\i0}\\N" : " ";
    }
    events.push_back(replaceText(base, text));
  }
  return events;
}

// The whole script checked on a worker thread by a freshly opened checker
// (so every distinct word is asked of hunspell once), as "check --spelling"
// and the first check of a script do.
void SpellCheckScript(benchmark::State& state) {
  const std::optional<Dictionary> dictionary = englishDictionary();
  if (!dictionary) {
    state.SkipWithError("no en_US dictionary installed");
    return;
  }
  const std::vector<std::string> events = wordyEvents(*dictionary);
  std::size_t findings = 0;
  double workerCpuMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<SpellChecker> checker = SpellChecker::open(*dictionary);
    state.ResumeTiming();
    findings = std::async(std::launch::async, [&] {
                 timespec before{};
                 timespec after{};
                 clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
                 const std::size_t found = misspelledWords(*checker, events).size();
                 clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
                 workerCpuMs += static_cast<double>(after.tv_sec - before.tv_sec) * 1e3 +
                                static_cast<double>(after.tv_nsec - before.tv_nsec) / 1e6;
                 return found;
               }).get();
  }
  state.counters["events"] = kEvents;
  state.counters["findings"] = static_cast<double>(findings);
  // The worker thread's own CPU time per check, which the machine's load
  // does not stretch as it does the wall time.
  state.counters["worker_cpu_ms"] =
      workerCpuMs / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(SpellCheckScript)->Unit(benchmark::kMillisecond)->Iterations(3);

// One keystroke at the end of the current event's text with English spelling
// on: the edit, the transfer into the event line and the underline. The
// keystrokes type a letter and take it back in turn.
void KeystrokeWithSpelling(benchmark::State& state) {
  auto form = searchWindow();
  if (!englishDictionary()) {
    state.SkipWithError("no en_US dictionary installed");
    return;
  }
  form->chooseSpellingLanguage("en_US");
  QCoreApplication::processEvents();
  bool type = true;
  corvilen::TRichEdit* editor = RichEdit1(*form);
  for (auto _ : state) {
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    if (type)
      cursor.insertText("s");
    else
      cursor.deletePreviousChar();
    type = !type;
    form->RichEdit1KeyUp();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(KeystrokeWithSpelling)->Unit(benchmark::kMicrosecond);

}  // namespace
