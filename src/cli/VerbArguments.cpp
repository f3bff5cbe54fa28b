#include "VerbArguments.h"

#include <QCommandLineParser>

#include "CliSupport.h"

namespace corvilen::cli {
namespace {

// The first mistake in the arguments after the verb, in their order: an
// option at the end with no value, a long option none of the verb's, or a
// dash name that is no option at all.
QString firstMistake(const QStringList& rest, const QStringList& known) {
  for (qsizetype i = 1; i < rest.size(); ++i) {
    const QString& argument = rest.at(i);
    if (argument == "--") break;
    if (argument.startsWith("--")) {
      const QString name = argument.mid(2).section('=', 0, 0);
      const bool valueGiven = argument.contains('=');
      if (!valueGiven && i + 1 == rest.size()) return "--" + name + " needs a value";
      if (!known.contains(name)) return "unknown option --" + name;
      if (!valueGiven) ++i;
      continue;
    }
    if (argument.startsWith('-') && argument != "-") return unknownOptionHint(rest.mid(i - 1), {});
  }
  return {};
}

}  // namespace

VerbArguments readVerbArguments(const QStringList& arguments, const QStringList& known) {
  // The parser reads the verb's own arguments as a program's.
  QStringList rest = arguments.mid(0, 1);
  rest += arguments.mid(2);
  QCommandLineParser parser;
  for (const QString& name : known) parser.addOption(QCommandLineOption(name, QString(), "VALUE"));
  VerbArguments result;
  if (!parser.parse(rest)) {
    result.mistake = firstMistake(rest, known);
    if (result.mistake.isEmpty()) result.mistake = oneLine(parser.errorText());
    return result;
  }
  result.positional = parser.positionalArguments();
  for (const QString& name : known)
    if (parser.isSet(name)) result.options[name] = parser.values(name);
  return result;
}

}  // namespace corvilen::cli
