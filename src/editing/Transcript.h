// Timing a transcript: pasted text cut into subtitles, spread over the
// speech of a stretch of the media in order and by their length, and put
// into the script as new events in one undo step.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "Outcome.h"
#include "ScriptDocument.h"
#include "TimingMarks.h"

namespace corvilen {

// One subtitle per line; when the text has blank lines, one per block of
// lines between them (a block's lines stay its lines). Lines are trimmed;
// empty ones make no subtitle.
QStringList transcriptSubtitles(const QString& text);

// How loud the sound is over time: one level (0 silent to 255 full scale)
// per 1 / valuesPerSecond seconds from the media's start. The audio panel's
// peaks give it.
struct Loudness {
  int valuesPerSecond = 400;
  std::vector<std::uint8_t> levels;
};

struct TranscriptRules {
  long long fromMs = 0;
  long long toMs = 0;  // the stretch of the media the text is spread over
  // Speech stretches closer than this are one stretch: a breath is no
  // boundary between subtitles.
  long long mergeGapMs = 250;
  // Between two subtitles cut inside one stretch of speech.
  long long minGapMs = 80;
};

// The times (ms) of each subtitle, in order, given the length in characters
// of each: spread over the speech inside the stretch (over the whole stretch
// when no speech is known), each subtitle's share of the speech its share of
// the characters. A boundary near a pause goes into it; one inside speech
// goes to the quietest point nearby.
std::vector<SpeechStretch> spreadTranscript(const std::vector<int>& lengths,
                                            const std::vector<SpeechStretch>& speech,
                                            const Loudness& loudness, const TranscriptRules& rules);

// The subtitles as new events at those times (one "Time a transcript" step):
// each placed before the first event that starts after it. With
// replaceInside, the events lying wholly inside [fromMs, toMs] go first.
// Refused, nothing changed, when the code page cannot store a character.
// The new events' indexes, ascending, go to *made.
Outcome addTimedSubtitles(ScriptDocument& document, const QStringList& subtitles,
                          const std::vector<SpeechStretch>& times, bool replaceInside,
                          long long fromMs, long long toMs, std::vector<int>* made = nullptr);

}  // namespace corvilen
