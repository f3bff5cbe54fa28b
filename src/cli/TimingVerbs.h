// The command line's timing to the picture and the speech:
//   corvilen postprocess IN OUT [--lead-in MS] [--lead-out MS] [--close FRAMES]
//                               [--gap FRAMES] [--snap FRAMES] [--video MEDIA]
//   corvilen time-transcript MEDIA TEXT OUT.ssa
// The same rules as Timing in the window (editing/PostProcess.h,
// editing/Transcript.h); the sound is read through the audio panel's peaks
// and their cache.
#pragma once

#include <QStringList>
#include <QTextStream>

namespace corvilen::cli {

int runPostprocess(const QStringList& arguments, QTextStream& out, QTextStream& err);
int runTimeTranscript(const QStringList& arguments, QTextStream& out, QTextStream& err);
// The help text's lines for them.
QString timingVerbsHelp();

}  // namespace corvilen::cli
