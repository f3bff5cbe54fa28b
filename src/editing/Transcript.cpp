#include "Transcript.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CodePage.h"
#include "EventEditor.h"
#include "EventLine.h"
#include "EventTimes.h"
#include "TimeCode.h"

namespace corvilen {
namespace {

constexpr double kInfinite = std::numeric_limits<double>::infinity();
// Past this many boundaries times pauses the choice of pauses is made one
// boundary at a time instead of as a whole (which keeps a table of that size).
constexpr std::size_t kMostChoices = 4'000'000;
// The loudness is read smoothed over this many levels each side of a point.
constexpr int kSmoothing = 10;

// Where each boundary between subtitles goes: into a pause (its index) or
// inside speech (kInside), chosen for the least distance from where the
// characters put it, a boundary inside speech costing a share of the
// shorter subtitle beside it.
constexpr int kInside = -1;

std::vector<int> choosePauses(const std::vector<double>& boundaries,
                              const std::vector<double>& insideCost,
                              const std::vector<double>& pauses) {
  const std::size_t nb = boundaries.size();
  const std::size_t np = pauses.size();
  std::vector<int> chosen(nb, kInside);
  if (nb == 0 || np == 0) return chosen;
  if (nb * np > kMostChoices) {
    // Each boundary to the nearest pause after the one before, when it is
    // nearer than the cost of cutting inside.
    std::size_t next = 0;
    for (std::size_t i = 0; i < nb; ++i) {
      while (next + 1 < np &&
             std::abs(pauses[next + 1] - boundaries[i]) <= std::abs(pauses[next] - boundaries[i]))
        ++next;
      if (next < np && std::abs(pauses[next] - boundaries[i]) < insideCost[i]) {
        chosen[i] = static_cast<int>(next);
        ++next;
        if (next >= np) break;
      }
    }
    return chosen;
  }
  // atPause[j]: the least cost with boundary i in pause j; inside[k + 1]:
  // with boundary i inside speech and pause k the last one used (k = -1:
  // none). Back links say where the boundary before stood.
  std::vector<double> atPause(np, kInfinite), inside(np + 1, kInfinite);
  std::vector<double> nextAtPause(np), nextInside(np + 1);
  std::vector<int> pauseFrom(nb * np);          // >= 0: pause index; < 0: inside, -(k + 2)
  std::vector<char> insideFrom(nb * (np + 1));  // 1: the boundary before was inside
  // Before the first boundary: "in pause -1" at the start of the speech.
  double startState = 0;
  for (std::size_t i = 0; i < nb; ++i) {
    const double b = boundaries[i];
    const double before = i > 0 ? boundaries[i - 1] : -kInfinite;
    // Into pause j from a boundary in a pause before j, or inside before it.
    double bestPause = i == 0 ? startState : kInfinite;
    int bestPauseFrom = -1;  // the pause (or -1: the start)
    double bestInside = kInfinite;
    int bestInsideK = -1;
    for (std::size_t j = 0; j < np; ++j) {
      if (i > 0) {
        // Pauses before j become reachable as the boundary before.
        if (j > 0 && atPause[j - 1] < bestPause) {
          bestPause = atPause[j - 1];
          bestPauseFrom = static_cast<int>(j - 1);
        }
        if (inside[j] < bestInside) {  // inside with pause j - 1 the last used
          bestInside = inside[j];
          bestInsideK = static_cast<int>(j) - 1;
        }
      }
      const double viaInside = pauses[j] > before ? bestInside : kInfinite;
      const double cost = std::abs(pauses[j] - b);
      if (bestPause <= viaInside) {
        nextAtPause[j] = bestPause + cost;
        pauseFrom[i * np + j] = bestPauseFrom;
      } else {
        nextAtPause[j] = viaInside + cost;
        pauseFrom[i * np + j] = -(bestInsideK + 2);
      }
    }
    for (std::size_t k = 0; k <= np; ++k) {
      // The last pause used is k - 1.
      const double lastPause = k == 0 ? 0 : pauses[k - 1];
      double fromPause = kInfinite;
      if (i == 0)
        fromPause = k == 0 ? startState : kInfinite;
      else if (k > 0)
        fromPause = atPause[k - 1];
      if (!(b > lastPause)) fromPause = kInfinite;
      const double fromInside = i > 0 ? inside[k] : kInfinite;
      if (fromPause <= fromInside) {
        nextInside[k] = fromPause + insideCost[i];
        insideFrom[i * (np + 1) + k] = 0;
      } else {
        nextInside[k] = fromInside + insideCost[i];
        insideFrom[i * (np + 1) + k] = 1;
      }
    }
    atPause.swap(nextAtPause);
    inside.swap(nextInside);
  }
  // The cheapest end, then back.
  double best = kInfinite;
  int state = 0;  // >= 0: pause; < 0: inside with k = -(state + 2)
  for (std::size_t j = 0; j < np; ++j)
    if (atPause[j] < best) best = atPause[j], state = static_cast<int>(j);
  for (std::size_t k = 0; k <= np; ++k)
    if (inside[k] < best) best = inside[k], state = -(static_cast<int>(k) - 1 + 2);
  for (std::size_t i = nb; i-- > 0;) {
    if (state >= 0) {
      chosen[i] = state;
      state = pauseFrom[i * np + static_cast<std::size_t>(state)];
    } else {
      const int k = -state - 2;
      chosen[i] = kInside;
      const bool wasInside = insideFrom[i * (np + 1) + static_cast<std::size_t>(k + 1)] != 0;
      state = wasInside ? -(k + 2) : k;
    }
  }
  return chosen;
}

// The point between from and to (ms) where the sound is quietest, smoothed;
// the one nearest to near among equals. near when nothing is known there.
long long quietestPoint(const Loudness& loudness, long long from, long long to, long long near) {
  if (loudness.levels.empty() || loudness.valuesPerSecond <= 0 || to <= from) return near;
  const auto indexOf = [&](long long ms) {
    return static_cast<long long>(ms * loudness.valuesPerSecond / 1000);
  };
  const auto count = static_cast<long long>(loudness.levels.size());
  const long long first = std::clamp(indexOf(from), 0LL, count - 1);
  const long long last = std::clamp(indexOf(to), 0LL, count - 1);
  const long long center = std::clamp(indexOf(near), first, last);
  if (first >= last) return near;
  // A running sum over the window of 2 * kSmoothing + 1 levels.
  const auto level = [&](long long i) -> long long {
    return i < 0 || i >= count ? 0 : loudness.levels[static_cast<std::size_t>(i)];
  };
  long long sum = 0;
  for (long long i = first - kSmoothing; i <= first + kSmoothing; ++i) sum += level(i);
  long long bestSum = sum;
  long long best = first;
  for (long long i = first + 1; i <= last; ++i) {
    sum += level(i + kSmoothing) - level(i - kSmoothing - 1);
    if (sum < bestSum || (sum == bestSum && std::abs(i - center) < std::abs(best - center))) {
      bestSum = sum;
      best = i;
    }
  }
  return std::clamp<long long>(best * 1000 / loudness.valuesPerSecond, from, to);
}

}  // namespace

QStringList transcriptSubtitles(const QString& text) {
  QString normal = text;
  normal.replace("\r\n", "\n");
  normal.replace('\r', '\n');
  QStringList lines = normal.split('\n');
  // Blank lines before or after the text make no blocks.
  while (!lines.isEmpty() && lines.front().trimmed().isEmpty()) lines.removeFirst();
  while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) lines.removeLast();
  const bool blocks = std::any_of(lines.begin(), lines.end(),
                                  [](const QString& line) { return line.trimmed().isEmpty(); });
  QStringList subtitles;
  QStringList block;
  for (const QString& line : lines) {
    const QString trimmed = line.trimmed();
    if (!blocks) {
      if (!trimmed.isEmpty()) subtitles << trimmed;
      continue;
    }
    if (trimmed.isEmpty()) {
      if (!block.isEmpty()) subtitles << block.join('\n');
      block.clear();
    } else {
      block << trimmed;
    }
  }
  if (!block.isEmpty()) subtitles << block.join('\n');
  return subtitles;
}

std::vector<SpeechStretch> spreadTranscript(const std::vector<int>& lengths,
                                            const std::vector<SpeechStretch>& speech,
                                            const Loudness& loudness,
                                            const TranscriptRules& rules) {
  const std::size_t n = lengths.size();
  const long long from = std::max(rules.fromMs, 0LL);
  const long long to = rules.toMs;
  if (n == 0 || to <= from) return {};

  // The speech inside the stretch, breaths bridged.
  std::vector<SpeechStretch> stretches;
  for (const SpeechStretch& s : speech) {
    const long long a = std::max(s.startMs, from);
    const long long b = std::min(s.endMs, to);
    if (b <= a) continue;
    if (!stretches.empty() && a - stretches.back().endMs < rules.mergeGapMs)
      stretches.back().endMs = std::max(stretches.back().endMs, b);
    else
      stretches.push_back({a, b});
  }
  if (stretches.empty()) stretches.push_back({from, to});
  const std::size_t m = stretches.size();

  // Speech time: the stretches laid end to end.
  std::vector<double> place(m + 1, 0);
  for (std::size_t j = 0; j < m; ++j)
    place[j + 1] = place[j] + static_cast<double>(stretches[j].endMs - stretches[j].startMs);
  const double total = place[m];
  double characters = 0;
  for (const int length : lengths) characters += std::max(length, 1);
  std::vector<double> share(n);
  for (std::size_t i = 0; i < n; ++i) share[i] = total * std::max(lengths[i], 1) / characters;
  std::vector<double> boundaries;
  std::vector<double> insideCost;
  double sum = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    sum += share[i];
    boundaries.push_back(sum);
    insideCost.push_back(0.5 * std::min(share[i], share[i + 1]));
  }
  const std::vector<double> pauses(place.begin() + 1, place.end() - 1);
  const std::vector<int> chosen = choosePauses(boundaries, insideCost, pauses);

  // The media time of a point of speech time, and its stretch.
  const auto mediaTime = [&](double x, std::size_t* stretch) {
    const auto after = std::upper_bound(place.begin(), place.end(), x);
    std::size_t j =
        static_cast<std::size_t>(std::max<std::ptrdiff_t>(after - place.begin() - 1, 0));
    j = std::min(j, m - 1);
    if (stretch) *stretch = j;
    return stretches[j].startMs + static_cast<long long>(std::llround(x - place[j]));
  };

  // Each boundary as the end of one subtitle and the start of the next.
  std::vector<long long> ends(n), starts(n);
  starts[0] = stretches.front().startMs;
  ends[n - 1] = stretches.back().endMs;
  std::vector<long long> rough(n > 0 ? n - 1 : 0);
  for (std::size_t i = 0; i + 1 < n; ++i)
    rough[i] = chosen[i] == kInside ? mediaTime(boundaries[i], nullptr)
                                    : stretches[static_cast<std::size_t>(chosen[i]) + 1].startMs;
  const long long half = rules.minGapMs / 2;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (chosen[i] != kInside) {
      const auto pause = static_cast<std::size_t>(chosen[i]);
      ends[i] = stretches[pause].endMs;
      starts[i + 1] = stretches[pause + 1].startMs;
      continue;
    }
    std::size_t j = 0;
    const long long near = mediaTime(boundaries[i], &j);
    // The quietest point nearby: within a third of the shorter subtitle,
    // inside this stretch, between the boundaries before and after.
    const auto reach = static_cast<long long>(std::min(share[i], share[i + 1]) / 3);
    long long low = std::max(near - reach, stretches[j].startMs + rules.minGapMs);
    long long high = std::min(near + reach, stretches[j].endMs - rules.minGapMs);
    if (i > 0) low = std::max(low, starts[i] + rules.minGapMs);
    if (i + 2 < n) high = std::min(high, rough[i + 1] - rules.minGapMs);
    const long long cut = low < high ? quietestPoint(loudness, low, high, near) : near;
    ends[i] = cut - half;
    starts[i + 1] = cut + (rules.minGapMs - half);
  }
  std::vector<SpeechStretch> times(n);
  for (std::size_t i = 0; i < n; ++i) {
    times[i].startMs = starts[i];
    times[i].endMs = std::max(ends[i], starts[i] + 10);
  }
  return times;
}

Outcome addTimedSubtitles(ScriptDocument& document, const QStringList& subtitles,
                          const std::vector<SpeechStretch>& times, bool replaceInside,
                          long long fromMs, long long toMs, std::vector<int>* made) {
  const CodePage page = document.codePage();
  for (const QString& subtitle : subtitles)
    if (const std::optional<QChar> refused = firstUnencodable(subtitle, page))
      return Outcome::refused(QString("The transcript holds \u201C%1\u201D, which the script's "
                                      "code page, %2, cannot store. Nothing was added.")
                                  .arg(*refused)
                                  .arg(QString::fromUtf8(codePageName(page))),
                              "Caution!");
  if (subtitles.isEmpty() || times.size() != static_cast<std::size_t>(subtitles.size()))
    return Outcome::refused("The transcript has no text to time.", "Caution!");
  return attempt([&](Outcome& outcome) {
    const auto centiseconds = [](long long ms) {
      return static_cast<int>(std::clamp<long long>((ms + 5) / 10, 0, kLastCentisecond));
    };
    const auto scope = document.step(StepName::TimeTranscript);
    // No list takes the rows moving under its selection for a choice.
    document.setDisplaySelection(-1);
    int removed = 0;
    if (replaceInside) {
      for (int event = document.eventCount(); event-- > 0;) {
        const std::string_view line = document.line(event);
        const std::optional<int> start = eventStart(line);
        const std::optional<int> end = eventEnd(line);
        if (!start || !end || *start * 10LL < fromMs || *end * 10LL > toMs) continue;
        document.removeEvent(event);
        ++removed;
      }
    }
    std::vector<int> indexes;
    int place = 0;
    for (qsizetype k = 0; k < subtitles.size(); ++k) {
      const SpeechStretch& time = times[static_cast<std::size_t>(k)];
      const int start = centiseconds(time.startMs);
      const int end = std::max(centiseconds(time.endMs), std::min(start + 1, kLastCentisecond));
      std::string line = templateLine(TemplateEnd::TenSeconds);
      line = replaceField(line, columns::kStartTime, timeCodeOf(start));
      line = replaceField(line, columns::kEndTime, timeCodeOf(end));
      line = *lineWithEditorText(line, subtitles[k], page);
      while (place < document.eventCount() &&
             eventStart(document.line(place)).value_or(-1) <= start)
        ++place;
      document.insertEvent(place, line, displayEntry(line, place + 1, kSubtitleTag));
      indexes.push_back(place);
      ++place;
    }
    document.setEventSelection(indexes.front());
    document.setDisplaySelection(indexes.front());
    QString note = subtitles.size() == 1
                       ? QString("1 event timed from the transcript")
                       : QString("%1 events timed from the transcript").arg(subtitles.size());
    if (removed > 0)
      note += removed == 1 ? QString(", 1 replaced") : QString(", %1 replaced").arg(removed);
    outcome.messages.push_back({Message::Form::StatusBar, note + ".", {}});
    if (made) *made = std::move(indexes);
  });
}

}  // namespace corvilen
