// corvilen speech MEDIA
#include "MediaVerbs.h"
#include "PeakBuilder.h"
#include "PeakCache.h"
#include "TrackDecoder.h"

namespace corvilen {

const char* const kSpeechUsage = "corvilen speech MEDIA";

// Skips the first two arguments, so "corvilen speech film.mkv" leaves film.mkv. Returns 2 for
// wrong usage and 1 when the builder does not end in Done.
int runSpeechVerb(const QStringList& arguments, QTextStream& out, QTextStream& err) {
  const QStringList media = arguments.mid(2);
  if (media.size() != 1 || media.front().startsWith("--")) {
    err << "corvilen: speech takes one media file" << Qt::endl
        << "usage: " << kSpeechUsage << Qt::endl;
    return 2;
  }
  // The panel's worker, peaks and all: its cache is the panel's.
  audio::PeakBuilder builder(media.front(), audio::defaultCacheFolder());
  // The state, the error text and the stretches are read after this wait.
  builder.wait();
  if (builder.state() != audio::PeakBuilder::State::Done) {
    err << "corvilen: " << builder.errorText().simplified() << Qt::endl;
    return 1;
  }
  // Media without speech prints nothing and still returns 0.
  for (const SpeechStretch& stretch : builder.speech())
    out << audio::clockText(stretch.startMs) << ' ' << audio::clockText(stretch.endMs) << '\n';
  out.flush();
  return 0;
}

}  // namespace corvilen
