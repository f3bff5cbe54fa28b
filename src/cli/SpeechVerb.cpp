// corvilen speech MEDIA
#include "CliSupport.h"
#include "MediaVerbs.h"
#include "PeakBuilder.h"
#include "PeakCache.h"
#include "TrackDecoder.h"
#include "VerbArguments.h"

namespace corvilen::cli {

const char* const kSpeechUsage = "corvilen speech MEDIA";

int runSpeechVerb(const QStringList& arguments, QTextStream& out, QTextStream& err) {
  const VerbArguments args = readVerbArguments(arguments, {});
  if (!args.mistake.isEmpty()) return badUsage(err, args.mistake, kSpeechUsage);
  if (args.positional.size() != 1)
    return badUsage(err, "speech takes one media file", kSpeechUsage);
  const QString& media = args.positional.front();
  if (const QString reason = unreadableReason(media, true); !reason.isEmpty())
    return fail(err, "cannot read " + shownName(media) + ": " + reason);
  // The panel's worker, peaks and all: its cache is the panel's.
  audio::PeakBuilder builder(media, audio::defaultCacheFolder());
  // The state, the error text and the speech are read only after this wait, so the builder's work
  // is over by then and the verb needs no event loop or signals.
  builder.wait();
  if (builder.state() != audio::PeakBuilder::State::Done) return fail(err, builder.errorText());
  // Sound without any speech prints no line and still returns kDone; a caller tells it from a
  // failure by the exit code.
  for (const SpeechStretch& stretch : builder.speech())
    out << audio::clockText(stretch.startMs) << ' ' << audio::clockText(stretch.endMs) << '\n';
  out.flush();
  return kDone;
}

}  // namespace corvilen::cli
