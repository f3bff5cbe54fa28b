/*
 * Carries out two verbs that fit event times to picture and sound. postprocess builds its rules
 * from the Default profile, lets the options override them and has retimeFile apply the resulting
 * changes to an existing script. time-transcript goes from a text file to subtitles, spreads them
 * over the speech found in the sound and writes them as a new script. Both print one line for each
 * event they timed, and input problems are reported before any timing starts.
 */
#include "TimingVerbs.h"

#include <QFile>
#include <QFileInfo>
#include <functional>

#include "AppSettings.h"
#include "CheckProfiles.h"
#include "CliSupport.h"
#include "Errors.h"
#include "EventEditor.h"
#include "EventLine.h"
#include "Frames.h"
#include "OutputPath.h"
#include "PeakBuilder.h"
#include "PeakCache.h"
#include "PostProcess.h"
#include "Script.h"
#include "ScriptDocument.h"
#include "TextDecoding.h"
#include "TimeCode.h"
#include "Transcript.h"
#include "VerbArguments.h"
#include "VideoSource.h"

namespace corvilen::cli {
namespace {

const QString kPostprocessUsage =
    "corvilen postprocess IN OUT [--lead-in MS] [--lead-out MS] [--close FRAMES] [--gap FRAMES] "
    "[--snap FRAMES] [--video MEDIA]";
const QString kTranscriptUsage = "corvilen time-transcript MEDIA TEXT OUT.ssa";

// A whole number from 0 to high, or nullopt.
std::optional<int> count(const QString& text, int high) {
  // The flag is needed because toInt() returns 0 for text that is no number, and 0 is allowed
  // here. The upper end is included: with high 1000, "1000" passes and "1001" gives nullopt.
  bool number = false;
  const int value = text.toInt(&number);
  if (!number || value < 0 || value > high) return std::nullopt;
  return value;
}

// Returns a copy because found points into the local vector. If the settings hold no profile
// called Default, the first built-in one takes its place, so the caller is never left without
// rules.
CheckProfile defaultProfile() {
  const std::unique_ptr<QSettings> settings = openSettings();
  const std::vector<CheckProfile> profiles = loadCheckProfiles(*settings);
  const CheckProfile* found = profileNamed(profiles, "Default");
  return found ? *found : builtInProfiles().front();
}

QString timesText(int start, int end) {
  return QString::fromStdString(timeCodeOf(start) + "-" + timeCodeOf(end));
}

// Turns a FileError into a message and an exit code; other exceptions pass through to the caller.
int writeDocument(const QString& output, const ScriptDocument& document, QTextStream& err) {
  try {
    writeScript(filePath(output), document.header(), document.events());
  } catch (const FileError& error) {
    return fail(err, reasonNaming(error.what(), {output}));
  }
  return kDone;
}

QString joined(const Outcome& outcome) {
  QStringList texts;
  for (const Message& message : outcome.messages) texts << message.text;
  return texts.join(' ');
}

}  // namespace

int runPostprocess(const QStringList& arguments, QTextStream& out, QTextStream& err) {
  const VerbArguments args =
      readVerbArguments(arguments, {"lead-in", "lead-out", "close", "gap", "snap", "video"});
  if (!args.mistake.isEmpty()) return badUsage(err, args.mistake, kPostprocessUsage);
  if (args.positional.size() != 2)
    return badUsage(err, "postprocess takes IN and OUT", kPostprocessUsage);
  TimingMarks marks;
  if (args.has("video")) {
    const QString video = args.one("video");
    if (const QString reason = unreadableReason(video, true); !reason.isEmpty())
      return fail(err, "cannot read " + shownName(video) + ": " + reason);
    preview::VideoSource source;
    // The order matters: the rate is asked for only once the file is open, and a rate that
    // frameRateOfNumber cannot turn into a value stops here, so the dereference below has
    // something to read.
    if (!source.open(video) || !frameRateOfNumber(source.frameRate()))
      return fail(err, shownName(video) + ": no video whose frame rate can be read");
    marks.rate = *frameRateOfNumber(source.frameRate());
  }
  // This has to come after the video is read, since the rules are made for its rate, and before
  // the options, which overwrite single values in them.
  PostProcessRules rules = postProcessRules(defaultProfile(), marks.rate.value());
  struct Number {
    const char* option;
    int high;
    std::function<void(int)> set;
  };
  // Each entry ties an option to its highest value and to the rule it sets. The setters refer to
  // the local rules, so the table must not outlive this function.
  const Number numbers[] = {
      {"lead-in", 10000, [&](int v) { rules.leadInMs = v; }},
      {"lead-out", 10000, [&](int v) { rules.leadOutMs = v; }},
      {"close", 1000, [&](int v) { rules.closeGapFrames = v; }},
      {"gap", 1000, [&](int v) { rules.minGapFrames = v; }},
      {"snap", 1000, [&](int v) { rules.snapFrames = v; }},
  };
  for (const Number& number : numbers) {
    // Presence decides, not the value: an option left out keeps the profile's rule, while
    // --lead-in 0 really sets it to zero.
    if (!args.has(number.option)) continue;
    const std::optional<int> value = count(args.one(number.option), number.high);
    if (!value)
      return badUsage(
          err,
          QString("--%1 needs a whole number from 0 to %2").arg(number.option).arg(number.high),
          kPostprocessUsage);
    number.set(*value);
  }
  return retimeFile(args, err, [&](EventEditor& editor, QString*) {
    ScriptDocument& document = editor.document();
    std::vector<int> all;
    for (int event = 0; event < document.eventCount(); ++event) all.push_back(event);
    const std::vector<TimingChange> changes = postProcess(document.events(), all, marks, rules);
    Outcome outcome = applyTimingChanges(document, StepName::PostProcessTiming, changes);
    // A failed edit returns before the loop, so no change is listed that was not made.
    if (outcome.kind == Outcome::Kind::Failed) return outcome;
    // What changed, one event a line, as the window lists it.
    for (const TimingChange& change : changes)
      out << "event " << change.event + 1 << ": " << timesText(change.oldStart, change.oldEnd)
          << " -> " << timesText(change.newStart, change.newEnd) << " ("
          << QString::fromStdString(timingReasonText(change.reasons)) << ")\n";
    out.flush();
    return outcome;
  });
}

int runTimeTranscript(const QStringList& arguments, QTextStream& out, QTextStream& err) {
  const VerbArguments args = readVerbArguments(arguments, {});
  if (!args.mistake.isEmpty()) return badUsage(err, args.mistake, kTranscriptUsage);
  if (args.positional.size() != 3)
    return badUsage(err, "time-transcript takes MEDIA, TEXT and OUT.ssa", kTranscriptUsage);
  const QString& media = args.positional.at(0);
  const QString& textFile = args.positional.at(1);
  const QString& output = args.positional.at(2);
  for (const QString& input : {media, textFile})
    if (const QString reason = unreadableReason(input, true); !reason.isEmpty())
      return fail(err, "cannot read " + shownName(input) + ": " + reason);
  // exists() follows links and is false for one whose target is gone, so isSymLink() is asked as
  // well; otherwise such a link would pass as a free name.
  if (QFileInfo::exists(output) || QFileInfo(output).isSymLink())
    return fail(err, shownName(output) +
                         ": the file exists; a transcript is timed into a new "
                         "script, so nothing was written");
  if (const auto refusal = outputRefusal(filePath(output), {filePath(media), filePath(textFile)}))
    return fail(err, shownName(output) + ": " + QString::fromStdString(refusal->reason) +
                         "; nothing was written");
  QString text;
  try {
    // Reading and decoding share one try block, so a failure in either ends in the same kind of
    // message, with the text file named.
    text = QString::fromStdString(decodeText(readRegularFile(filePath(textFile))).utf8);
  } catch (const std::exception& error) {
    return fail(err, reasonNaming(error.what(), {textFile}));
  }
  const QStringList subtitles = transcriptSubtitles(text);
  if (subtitles.isEmpty()) return fail(err, shownName(textFile) + " holds no text to time");

  // The sound as the audio panel reads it, through the same cache.
  audio::PeakBuilder builder(media, audio::defaultCacheFolder());
  // The peaks and the speech are used only after the wait and the test for Done.
  builder.wait();
  if (builder.state() != audio::PeakBuilder::State::Done) return fail(err, builder.errorText());
  const auto peaks = builder.peaks();
  Loudness loudness;
  loudness.valuesPerSecond = audio::AudioPeaks::kBucketsPerSecond;
  // Each bucket gives one level in the same order, so a level's index divided by valuesPerSecond
  // is its time in seconds. The level is the distance between high and low, cut at 255 to fit a
  // byte: 40 and -60 give 100. A bucket that is not known still adds a 0, because skipping it
  // would move all later levels to earlier times.
  for (const audio::Peak& peak : peaks->finest())
    loudness.levels.push_back(
        peak.known() ? static_cast<std::uint8_t>(std::min(peak.high - peak.low, 255)) : 0);
  TranscriptRules rules;
  // The sound's length is the end of the range that both the spreading and the adding of subtitles
  // receive.
  rules.toMs = static_cast<long long>(peaks->durationMs());
  std::vector<int> lengths;
  // Line breaks do not count towards a subtitle's length: "ab\ncd" has 5 characters and counts as
  // 4. The lengths stay in the order of subtitles, to which the times are matched later.
  for (const QString& subtitle : subtitles)
    lengths.push_back(static_cast<int>(subtitle.size() - subtitle.count('\n')));
  const std::vector<SpeechStretch> times =
      spreadTranscript(lengths, builder.speech(), loudness, rules);

  ScriptDocument document;
  document.load(Lines(headerTemplate()));
  const Outcome outcome =
      addTimedSubtitles(document, subtitles, times, false, rules.fromMs, rules.toMs);
  // Anything but Done is a failure here, an unchanged document included, and it returns before the
  // output file is created.
  if (outcome.kind != Outcome::Kind::Done) return fail(err, joined(outcome));
  // The times are read back from the finished lines rather than from the computed stretches, so
  // the output shows what the script itself holds.
  for (int event = 0; event < document.eventCount(); ++event) {
    const std::string_view line = document.line(event);
    out << "event " << event + 1 << ": "
        << QString::fromStdString(readField(line, columns::kStartTime) + "-" +
                                  readField(line, columns::kEndTime))
        << '\n';
  }
  out.flush();
  // The list is flushed before the file is written, so it can appear even when writing fails; the
  // exit code tells whether the script was saved.
  return writeDocument(output, document, err);
}

QString timingVerbsHelp() {
  return "Time many events to the picture and the speech (what Timing does in the window):\n"
         "  " +
         kPostprocessUsage +
         "\n"
         "  " +
         kTranscriptUsage + "\n";
}

}  // namespace corvilen::cli
