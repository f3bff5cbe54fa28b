// corvilen time-transcript end to end: ten sentences spoken by espeak-ng
// with silences of known length over low noise, and the ten lines of their
// text, become ten events whose starts and ends lie within 150 ms of where
// each sentence is really heard.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <iostream>

#include "CommandLineRun.h"
#include "TimingMedia.h"

namespace {

constexpr long long kToleranceMs = 150;

// Short and long, so that the lines' shares of the characters differ.
const QStringList kSentences = {
    "Good morning.",
    "The quick brown fox jumps over the lazy dog.",
    "Where did you put the keys?",
    "She sells sea shells by the sea shore every summer.",
    "Not now.",
    "Every subtitle needs a start and an end.",
    "Timing by ear takes a long time when the film is long.",
    "Shots change when the picture cuts.",
    "Thank you.",
    "Nobody says anything after this last sentence is over.",
};
// The silence before each sentence.
const std::vector<int> kSilencesMs = {600, 400, 850, 500, 1000, 450, 700, 400, 900, 550};

struct Event {
  long long startMs;
  long long endMs;
};

long long millisecondsOf(const QRegularExpressionMatch& match, int first) {
  return ((match.captured(first).toLongLong() * 60 + match.captured(first + 1).toLongLong()) * 60 +
          match.captured(first + 2).toLongLong()) *
             1000 +
         match.captured(first + 3).toLongLong() * 10;
}

TEST(TranscriptTiming, TenSpokenSentencesBecomeTenEventsWithin150Ms) {
  QTemporaryDir folder;
  const QString sound = folder.filePath("spoken.wav");
  const timingmedia::SpokenTrack track =
      timingmedia::writeSpokenTrack(sound, kSentences, kSilencesMs);
  ASSERT_EQ(track.problem, "");
  ASSERT_EQ(track.truth.size(), 10U);

  const QString text = folder.filePath("transcript.txt");
  {
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((kSentences.join('\n') + '\n').toUtf8());
  }
  const QString out = folder.filePath("timed.ssa");

  const corvilen::testing_support::CommandRun run = corvilen::testing_support::runCorvilen(
      {"time-transcript", sound, text, out},
      {.environment = {{"XDG_CONFIG_HOME", folder.filePath("config")},
                       {"XDG_CACHE_HOME", folder.filePath("cache")}},
       .timeoutMs = 60000});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QString& printed = run.out;

  // "event N: H:MM:SS.cc-H:MM:SS.cc", one a line, in the text's order.
  const QRegularExpression line(
      "^event (\\d+): (\\d+):(\\d\\d):(\\d\\d)\\.(\\d\\d)-(\\d+):(\\d\\d):(\\d\\d)\\.(\\d\\d)$");
  std::vector<Event> events;
  for (const QString& shown : printed.split('\n', Qt::SkipEmptyParts)) {
    const QRegularExpressionMatch match = line.match(shown);
    ASSERT_TRUE(match.hasMatch()) << shown.toStdString();
    events.push_back({millisecondsOf(match, 2), millisecondsOf(match, 6)});
  }
  ASSERT_EQ(events.size(), 10U) << printed.toStdString();

  // The script holds the ten lines in the same order.
  QFile script(out);
  ASSERT_TRUE(script.open(QIODevice::ReadOnly));
  QStringList texts;
  for (const QByteArray& bytes : script.readAll().split('\n'))
    if (bytes.startsWith("Dialogue:")) texts << QString::fromUtf8(bytes.trimmed());
  ASSERT_EQ(texts.size(), 10);
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(texts.at(i).endsWith("}" + kSentences.at(i))) << texts.at(i).toStdString();

  long long worstStart = 0;
  long long worstEnd = 0;
  std::string table;
  for (std::size_t i = 0; i < 10; ++i) {
    const corvilen::SpeechStretch& truth = track.truth[i];
    EXPECT_NEAR(events[i].startMs, truth.startMs, kToleranceMs) << "sentence " << i + 1;
    EXPECT_NEAR(events[i].endMs, truth.endMs, kToleranceMs) << "sentence " << i + 1;
    worstStart = std::max(worstStart, std::abs(events[i].startMs - truth.startMs));
    worstEnd = std::max(worstEnd, std::abs(events[i].endMs - truth.endMs));
    table += std::to_string(events[i].startMs) + "-" + std::to_string(events[i].endMs) +
             " (truth " + std::to_string(truth.startMs) + "-" + std::to_string(truth.endMs) + ")\n";
  }
  // The accuracy, for the record.
  std::cout << "largest start error " << worstStart << " ms, end error " << worstEnd << " ms\n"
            << table;
}

}  // namespace
