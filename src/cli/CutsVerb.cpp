// corvilen cuts MEDIA [--sensitivity S]
#include "CliSupport.h"
#include "Frames.h"
#include "MediaVerbs.h"
#include "PeakCache.h"
#include "ShotChangeFinder.h"
#include "TimingMarkSettings.h"
#include "TrackDecoder.h"
#include "VerbArguments.h"

namespace corvilen::cli {

const char* const kCutsUsage = "corvilen cuts MEDIA [--sensitivity 0..100]";

int runCutsVerb(const QStringList& arguments, QTextStream& out, QTextStream& err) {
  const VerbArguments args = readVerbArguments(arguments, {"sensitivity"});
  if (!args.mistake.isEmpty()) return badUsage(err, args.mistake, kCutsUsage);
  if (args.positional.size() != 1) return badUsage(err, "cuts takes one media file", kCutsUsage);
  // The saved setting is only the starting value; --sensitivity replaces it for this run and
  // nothing here stores it back.
  int sensitivity = shotSensitivitySetting();
  if (args.has("sensitivity")) {
    bool number = false;
    sensitivity = args.one("sensitivity").toInt(&number);
    // toInt() gives 0 for text that is no number, which lies inside the range, so the flag has to
    // be tested too: "abc" is refused while "0" and "100" pass.
    if (!number || sensitivity < 0 || sensitivity > 100)
      return badUsage(err, "--sensitivity must be a whole number from 0 to 100", kCutsUsage);
  }
  const QString& media = args.positional.front();
  if (const QString reason = unreadableReason(media, true); !reason.isEmpty())
    return fail(err, "cannot read " + shownName(media) + ": " + reason);
  const audio::FoundShotChanges found =
      audio::findShotChanges(media, audio::defaultCacheFolder(), sensitivity);
  // Past this point the search has finished. A file in which it found no cut prints nothing and
  // still exits with kDone, so empty output is no sign of failure.
  if (found.status != audio::ShotChangeResult::Status::Done) return fail(err, found.errorText);
  // The frame, and the first centisecond it shows in: a subtitle starting
  // there starts on the new shot.
  for (long long frame : found.changes.cuts())
    out << frame << ' ' << audio::clockText(firstCentisecondOfFrame(frame, found.changes.rate))
        << '\n';
  out.flush();
  return kDone;
}

}  // namespace corvilen::cli
