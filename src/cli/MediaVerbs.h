// The command line's look at what a media file's picture and sound say
// about timing, through the same code and cache as the audio panel:
//   corvilen cuts MEDIA [--sensitivity S]   one shot change a line: frame, time
//   corvilen speech MEDIA                   one stretch a line: start, end
// Exit codes: 0 done, 1 failed, 2 bad arguments.
#pragma once

#include <QStringList>
#include <QTextStream>

namespace corvilen::cli {

extern const char* const kCutsUsage;
extern const char* const kSpeechUsage;

// arguments[0] is the program, arguments[1] the verb.
int runCutsVerb(const QStringList& arguments, QTextStream& out, QTextStream& err);
int runSpeechVerb(const QStringList& arguments, QTextStream& out, QTextStream& err);

}  // namespace corvilen::cli
