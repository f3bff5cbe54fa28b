// corvilen cuts MEDIA [--sensitivity S]
#include "Frames.h"
#include "MediaVerbs.h"
#include "PeakCache.h"
#include "ShotChangeFinder.h"
#include "TimingMarkSettings.h"
#include "TrackDecoder.h"

namespace corvilen {

const char* const kCutsUsage = "corvilen cuts MEDIA [--sensitivity 0..100]";

int runCutsVerb(const QStringList& arguments, QTextStream& out, QTextStream& err) {
  const auto bad = [&](const QString& why) {
    err << "corvilen: " << why << Qt::endl << "usage: " << kCutsUsage << Qt::endl;
    return 2;
  };
  QStringList media;
  int sensitivity = -1;
  for (int i = 2; i < arguments.size(); ++i) {
    QString argument = arguments.at(i);
    if (!argument.startsWith("--")) {
      media << argument;
      continue;
    }
    QString value;
    if (const auto equals = argument.indexOf('='); equals >= 0) {
      value = argument.mid(equals + 1);
      argument = argument.left(equals);
    } else if (i + 1 < arguments.size()) {
      value = arguments.at(++i);
    } else {
      return bad(argument + " needs a value");
    }
    if (argument != "--sensitivity") return bad("unknown option " + argument);
    bool number = false;
    sensitivity = value.toInt(&number);
    if (!number || sensitivity < 0 || sensitivity > 100)
      return bad("--sensitivity must be a whole number from 0 to 100");
  }
  if (media.size() != 1) return bad("cuts takes one media file");
  if (sensitivity < 0) sensitivity = shotSensitivitySetting();
  const audio::FoundShotChanges found =
      audio::findShotChanges(media.front(), audio::defaultCacheFolder(), sensitivity);
  if (found.status != audio::ShotChangeResult::Status::Done) {
    err << "corvilen: " << found.errorText.simplified() << Qt::endl;
    return 1;
  }
  // The frame, and the first centisecond it shows in: a subtitle starting
  // there starts on the new shot.
  for (long long frame : found.changes.cuts())
    out << frame << ' ' << audio::clockText(firstCentisecondOfFrame(frame, found.changes.rate))
        << '\n';
  out.flush();
  return 0;
}

}  // namespace corvilen
