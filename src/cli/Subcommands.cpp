/*
 * Runs the verbs that check or retime a script and hands the media and timing verbs to their own
 * functions. runSubcommand picks the function by the second argument and passes the whole list on,
 * because readVerbArguments expects the program and the verb in front. Each verb here tests its
 * arguments before it touches the script, so a mistake in them ends with a usage message. check
 * then prints its findings itself, while shift, sync and fps give retimeFile a callback that makes
 * one edit on the loaded script.
 */
#include "Subcommands.h"

#include <functional>
#include <map>

#include "AppSettings.h"
#include "CheckProfiles.h"
#include "Checks.h"
#include "CliSupport.h"
#include "Errors.h"
#include "EventEditor.h"
#include "MediaVerbs.h"
#include "OutputPath.h"
#include "Retiming.h"
#include "Script.h"
#include "ScriptCodePages.h"
#include "ScriptDocument.h"
#include "SpellChecker.h"
#include "SpellingCheckCommand.h"
#include "SpellingFindings.h"
#include "TimeCode.h"
#include "TimingVerbs.h"
#include "VerbArguments.h"

namespace corvilen {
namespace {

using cli::badUsage;
using cli::fail;
using cli::kDone;
using cli::kFailed;
using cli::readScript;
using cli::readVerbArguments;
using cli::retimeFile;
using cli::shownName;
using cli::VerbArguments;

// --- check ---------------------------------------------------------------------

const QString kCheckUsage =
    "corvilen check FILE [--profile NAME] [--spelling LANG] [--code-page 1250..1258]";

// Resolves the profile, the code page and the dictionary first and reads the script last, so a
// wrong option is reported before any problem with the file. The exit code depends on the severity
// of the findings, not on their number.
int runCheck(const QStringList& arguments, QTextStream& out, QTextStream& err) {
  const VerbArguments args = readVerbArguments(arguments, {"profile", "spelling", "code-page"});
  if (!args.mistake.isEmpty()) return badUsage(err, args.mistake, kCheckUsage);
  if (args.positional.size() != 1) return badUsage(err, "check takes one script", kCheckUsage);
  std::vector<CheckProfile> profiles;
  {
    // The block closes the settings as soon as the profiles are copied out of them.
    const std::unique_ptr<QSettings> settings = openSettings();
    profiles = loadCheckProfiles(*settings);
  }
  const QString wanted = args.has("profile") ? args.one("profile") : "Default";
  // The result points to a profile that profiles owns, so that vector must stay alive and
  // unchanged until checkScript has run.
  const CheckProfile* profile = profileNamed(profiles, wanted);
  if (!profile) {
    QStringList names;
    for (const CheckProfile& p : profiles) names << QString::fromStdString(p.name);
    return badUsage(err, "no profile \"" + wanted + "\"; there are " + names.join(", "),
                    kCheckUsage);
  }
  // The script's text is read in the code page the window shows it in,
  // unless the command names one.
  const QString& file = args.positional.front();
  // The page matters only to the spelling check below, which needs it to read the words;
  // checkScript does not take it.
  CodePage page = rememberedCodePage(file);
  if (args.has("code-page")) {
    bool number = false;
    const int value = args.one("code-page").toInt(&number);
    // The number is looked up only if the text was one, so "abc" and an unlisted number such as
    // 1249 both end as nullopt and get the same message.
    const std::optional<CodePage> named = number ? codePageOfNumber(value) : std::nullopt;
    if (!named) return badUsage(err, "--code-page must be one of 1250 to 1258", kCheckUsage);
    page = *named;
  }
  std::unique_ptr<SpellChecker> speller;
  if (args.has("spelling")) {
    QString why;
    speller = openSpellCheckerFor(args.one("spelling"), &why);
    // A language without a dictionary counts as a mistake in the arguments, not as a failed check,
    // and so exits through badUsage.
    if (!speller) return badUsage(err, why, kCheckUsage);
  }
  QString why;
  const std::optional<SplitScript> script = readScript(file, &why);
  if (!script) return fail(err, why);
  std::vector<Finding> findings = checkScript(script->header, script->events, *profile);
  if (speller) {
    // Misspellings are warnings beside the checks' findings, after them
    // within an event.
    for (const SpellingFinding& word : misspelledWords(*speller, script->events, page))
      findings.push_back(
          {word.event + 1, "spelling", ("\"" + word.word + "\"").toStdString(), Severity::Warning});
    sortByEvent(findings);
  }
  bool error = false;
  // The loop does not stop at the first error, so the whole list is printed. Three warnings alone
  // give kDone; one error among them gives kFailed.
  for (const Finding& finding : findings) {
    out << QString::fromUtf8(findingLine(finding)) << '\n';
    error = error || finding.severity == Severity::Error;
  }
  out.flush();
  return error ? kFailed : kDone;
}

// --- shift, sync, fps ------------------------------------------------------------

const QString kShiftUsage = "corvilen shift IN OUT --by ±H:MM:SS.cc [--from-event N]";

int runShift(const QStringList& arguments, QTextStream& err) {
  const VerbArguments args = readVerbArguments(arguments, {"by", "from-event"});
  if (!args.mistake.isEmpty()) return badUsage(err, args.mistake, kShiftUsage);
  if (args.positional.size() != 2) return badUsage(err, "shift takes IN and OUT", kShiftUsage);
  // A missing --by reaches the parser as empty text, since one() returns an empty string for an
  // option that was not given.
  const std::optional<long long> by = parseSignedTime(args.one("by").toStdString());
  if (!by) return badUsage(err, "--by needs a time such as -0:00:01.50", kShiftUsage);
  int from = 1;
  if (args.has("from-event")) {
    bool number = false;
    from = args.one("from-event").toInt(&number);
    if (!number || from < 1)
      return badUsage(err, "--from-event needs an event number from 1", kShiftUsage);
  }
  // The callback holds by and from by reference, so it may run only while runShift is still
  // active. The same goes for the callbacks of sync and fps.
  return retimeFile(args, err, [&](EventEditor& editor, QString* why) {
    const int count = editor.document().eventCount();
    // The upper limit can be tested only here, once the script is loaded. With 4 events,
    // --from-event 4 moves the last one and 5 is refused. An empty script is refused even without
    // the option, because from starts at 1.
    if (from > count) {
      *why = "the script has " + QString::number(count) + " events; there is no event " +
             QString::number(from);
      return Outcome::unchanged();
    }
    // Users count events from 1 and the editor from 0: --from-event 3 passes 2, which leaves the
    // first two events alone.
    return editor.shiftTimes(editor.eventsFrom(from - 1), *by);
  });
}

const QString kSyncUsage = "corvilen sync IN OUT --event N1=H:MM:SS.cc --event N2=H:MM:SS.cc";

int runSync(const QStringList& arguments, QTextStream& err) {
  const VerbArguments args = readVerbArguments(arguments, {"event"});
  if (!args.mistake.isEmpty()) return badUsage(err, args.mistake, kSyncUsage);
  if (args.positional.size() != 2) return badUsage(err, "sync takes IN and OUT", kSyncUsage);
  // at() throws for an absent key, so has() is asked first; without the option the list is empty
  // and fails the test for two points.
  const QStringList points = args.has("event") ? args.options.at("event") : QStringList();
  if (points.size() != 2) return badUsage(err, "sync needs two --event N=TIME", kSyncUsage);
  std::array<int, 2> events{};
  std::array<long long, 2> times{};
  for (int i = 0; i < 2; ++i) {
    const QStringList parts = points.at(i).split('=');
    bool number = false;
    // "12=0:00:05.00" splits into event 12 and its time. With no "=" or more than one, number
    // stays false and the point is refused below.
    events[i] = parts.size() == 2 ? parts.at(0).toInt(&number) : 0;
    // -1 stands for a time that cannot be read, so the one test for time < 0 catches both that and
    // a negative time. Zero is a valid target.
    const long long time =
        parts.size() == 2 ? parseSignedTime(parts.at(1).toStdString()).value_or(-1) : -1;
    if (!number || events[i] < 1 || time < 0)
      return badUsage(err, "--event needs N=H:MM:SS.cc, not \"" + points.at(i) + "\"", kSyncUsage);
    times[i] = time;
  }
  // Two points on the same event would give it two target times and leave no stretch between them
  // to scale.
  if (events[0] == events[1]) return badUsage(err, "sync needs two different events", kSyncUsage);
  return retimeFile(args, err, [&](EventEditor& editor, QString*) {
    return editor.syncTwoPoints(events[0] - 1, times[0], events[1] - 1, times[1]);
  });
}

const QString kFpsUsage = "corvilen fps IN OUT --from A --to B";

int runFps(const QStringList& arguments, QTextStream& err) {
  const VerbArguments args = readVerbArguments(arguments, {"from", "to"});
  if (!args.mistake.isEmpty()) return badUsage(err, args.mistake, kFpsUsage);
  if (args.positional.size() != 2) return badUsage(err, "fps takes IN and OUT", kFpsUsage);
  const std::optional<double> from = parseFrameRate(args.one("from").toStdString());
  const std::optional<double> to = parseFrameRate(args.one("to").toStdString());
  if (!from || !to)
    return badUsage(err, "--from and --to need frame rates such as 23.976 and 25", kFpsUsage);
  return retimeFile(
      args, err, [&](EventEditor& editor, QString*) { return editor.changeFrameRate(*from, *to); });
}

}  // namespace

QString subcommandsHelp() {
  return "Check a script, one line per finding (\"event N: kind: sentence\"):\n"
         "  " +
         kCheckUsage +
         "\n"
         "Move the times of many events; OUT may be IN:\n"
         "  " +
         kShiftUsage +
         "\n"
         "  " +
         kSyncUsage +
         "\n"
         "  " +
         kFpsUsage +
         "\n"
         "Shot changes (frame and time) and speech (start and end) of a video or sound file:\n"
         "  " +
         QString(cli::kCutsUsage) +
         "\n"
         "  " +
         QString(cli::kSpeechUsage) + "\n" + cli::timingVerbsHelp();
}

// nullopt means that no verb was recognised and nothing has run, which the caller must keep apart
// from exit code 0. The size test protects at(1) when the program is started without arguments.
std::optional<int> runSubcommand(const QStringList& arguments, QTextStream& out, QTextStream& err) {
  if (arguments.size() < 2) return std::nullopt;
  const QString& name = arguments.at(1);
  if (name == "check") return runCheck(arguments, out, err);
  if (name == "shift") return runShift(arguments, err);
  if (name == "sync") return runSync(arguments, err);
  if (name == "fps") return runFps(arguments, err);
  if (name == "cuts") return cli::runCutsVerb(arguments, out, err);
  if (name == "speech") return cli::runSpeechVerb(arguments, out, err);
  if (name == "postprocess") return cli::runPostprocess(arguments, out, err);
  if (name == "time-transcript") return cli::runTimeTranscript(arguments, out, err);
  return std::nullopt;
}

}  // namespace corvilen
