// Timing, "Post-process timing..." and "Time a transcript...", and the
// checks panel's snap of a crosses-cut finding. The rules are editing/'s
// (PostProcess.h, Transcript.h); this reads the dialogs, the profile the
// checks use and what the window knows of the media.
#include <QStatusBar>
#include <algorithm>

#include "AudioLink.h"
#include "ChecksLink.h"
#include "EventTimes.h"
#include "Frames.h"
#include "PeakBuilder.h"
#include "PostProcess.h"
#include "PreviewLink.h"
#include "TimeCode.h"
#include "TimingToolDialogs.h"
#include "Transcript.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

// What the window knows of the media: the shot changes at their video's
// rate (else the rate the checks count frames at) and the speech the audio
// panel found so far.
TimingMarks marksOf(ChecksLink& checks, AudioLink* audio) {
  TimingMarks marks = checks.timingMarks();
  // With cuts the rate that came with them stays, as the cuts belong to that video. Without any,
  // the checks' number is used if it converts to a rate, else a default FrameRate.
  if (marks.cuts.empty())
    marks.rate = frameRateOfNumber(checks.context().framesPerSecond).value_or(FrameRate{});
  // There may be no audio link, or one without a panel; the speech then stays as timingMarks()
  // gave it.
  if (audio && audio->panel()) marks.speech = audio->panel()->speech();
  return marks;
}

// Says which rate and cuts the dialog will work with, since both change what is proposed. One cut
// reads "1 shot change is known", three read "3 shot changes are known".
QString marksNote(const TimingMarks& marks) {
  QString note = QString("Frames are counted at %1 a second")
                     .arg(QString::fromStdString(frameRateName(marks.rate)));
  if (marks.cuts.empty()) return note + "; no shot changes are known, so nothing snaps to a cut.";
  return note + QString("; %1 shot %2 known.")
                    .arg(marks.cuts.size())
                    .arg(marks.cuts.size() == 1 ? "change is" : "changes are");
}

// The audio panel's peaks as loudness: the span of each 2.5 ms.
Loudness loudnessOf(const audio::AudioPeaks& peaks) {
  Loudness loudness;
  loudness.valuesPerSecond = audio::AudioPeaks::kBucketsPerSecond;
  const std::vector<audio::Peak> finest = peaks.finest();
  loudness.levels.reserve(finest.size());
  // The level is the distance from the lowest to the highest sample: 90 and -70 give 160. It is
  // held to 255 before the cast, because 300 would otherwise wrap to 44 in eight bits. A bucket
  // that is not known yet counts as 0.
  for (const audio::Peak& peak : finest)
    loudness.levels.push_back(
        peak.known() ? static_cast<std::uint8_t>(std::min(peak.high - peak.low, 255)) : 0);
  return loudness;
}

// Looks through all events for the latest end, as the last line need not be the one that ends
// last. Events without an end are passed over, and a script with none gives 0. Ends are in
// centiseconds, so 6150 becomes 61500 ms.
long long lastEndMs(const ScriptDocument& document) {
  long long last = 0;
  for (int event = 0; event < document.eventCount(); ++event)
    if (const std::optional<int> end = eventEnd(document.line(event)))
      last = std::max<long long>(last, *end * 10LL);
  return last;
}

}  // namespace

// The dialog works out its list through the callback given here and the document is changed only
// after it is accepted. The callback holds references to marks, selected and all, which therefore
// have to outlive the dialog.
void TForm1::PostProcess1Click() {
  if (document_.eventCount() == 0) return;
  const CheckContext& context = checksLink_->context();
  const TimingMarks marks = marksOf(*checksLink_, audioLink_);
  const std::vector<int> selected = ListBox3->selectedRows();
  const std::vector<int> all = editing_.eventsFrom(0);
  // "Selected events" is offered only from two selected rows on; a single one is just the current
  // event.
  PostProcessDialog dialog(
      this, postProcessRules(context.profile, context.framesPerSecond), selected.size() > 1,
      marksNote(marks), [&](const PostProcessRules& rules, bool selectedOnly) {
        return postProcess(document_.events(), selectedOnly ? selected : all, marks, rules);
      });
  if (dialogs().showModal(&dialog) != QDialog::Accepted) return;
  // The ticked changes are applied in one call under one step name.
  retimed(applyTimingChanges(document_, StepName::PostProcessTiming, dialog.tickedChanges()));
}

// Gathers the media's length, speech and loudness, asks for the text and the stretch, then spreads
// the subtitles and adds them. Every early return comes before addTimedSubtitles, so the script is
// untouched when the dialog is cancelled or its input can't be used.
void TForm1::TimeTranscript1Click() {
  const TimingMarks marks = marksOf(*checksLink_, audioLink_);
  long long length = 0;
  Loudness loudness;
  if (previewLink_) length = previewLink_->panel()->player().duration();
  if (audioLink_ && audioLink_->panel()) {
    if (const audio::PeakBuilder* builder = audioLink_->panel()->peakBuilder()) {
      if (const auto peaks = builder->peaks()) {
        // The longer of the player's and the peaks' duration is taken, so either source can be
        // absent or still at 0.
        length = std::max<long long>(length, static_cast<long long>(peaks->durationMs()));
        loudness = loudnessOf(*peaks);
      }
    }
  }
  // With no media length the script's own latest end stands in for it.
  if (length <= 0) length = lastEndMs(document_);
  QString speechNote =
      marks.speech.empty()
          ? QString(
                "No speech is known for this media: the text is spread over the whole "
                "stretch")
          : QString("The text is spread over the %1 stretches of speech found")
                .arg(marks.speech.size());
  speechNote += loudness.levels.empty()
                    ? QString(", by the length of each subtitle.")
                    : QString(", by the length of each subtitle, cut at the quietest points.");
  TranscriptDialog dialog(this, length, speechNote);
  if (dialogs().showModal(&dialog) != QDialog::Accepted) return;
  const QStringList subtitles = transcriptSubtitles(dialog.text->toPlainText());
  if (subtitles.isEmpty()) {
    dialogs().warning(this, "The transcript has no text to time.\n\nNothing was added.",
                      "Caution!");
    return;
  }
  QString why;
  const auto stretch = dialog.stretch(&why);
  if (!stretch) {
    dialogs().warning(this, why + "\n\nNothing was added.", "Caution!");
    return;
  }
  std::vector<int> lengths;
  // Line breaks inside a subtitle don't count towards its length: "Hello\nyou" has 9 characters
  // and counts as 8. There is one length for each subtitle, in the same order.
  for (const QString& subtitle : subtitles)
    lengths.push_back(static_cast<int>(subtitle.size() - subtitle.count('\n')));
  TranscriptRules rules;
  rules.fromMs = stretch->first;
  rules.toMs = stretch->second;
  const std::vector<SpeechStretch> times = spreadTranscript(lengths, marks.speech, loudness, rules);
  // Replacing needs both the tick and a stretch that differs from the whole, so the default
  // stretch can't clear the script.
  const bool replace = dialog.replaceInside->isChecked() && dialog.stretchChosen();
  std::vector<int> made;
  if (!report(
          addTimedSubtitles(document_, subtitles, times, replace, rules.fromMs, rules.toMs, &made)))
    return;
  // Listed in the checks panel for review until each is changed.
  checksLink_->reviewMarks().mark(made);
  ListBox3Click();
}

// Snaps one event without a dialog. If there is no change to make, a reason is shown when
// snapToCut gave one; otherwise nothing happens.
void TForm1::snapEventToCut(int event) {
  std::string why;
  const std::optional<TimingChange> fix =
      snapToCut(document_.events(), event, checksLink_->context(), &why);
  if (!fix) {
    if (!why.empty()) dialogs().warning(this, QString::fromStdString(why), "Caution!");
    return;
  }
  // The event is made the current one before its times are changed, so the list stands on the row
  // that is being retimed.
  ListBox3->setItemIndex(event);
  ListBox3Click();
  retimed(applyTimingChanges(document_, StepName::SnapToCut, {*fix}));
}
