// The arguments after a verb ("corvilen check FILE --profile NAME"), read by
// QCommandLineParser as the program's own options are: positional ones and
// --name VALUE (or --name=VALUE) options, each possibly given more than once,
// "--" ending the options.
#pragma once

#include <QString>
#include <QStringList>
#include <map>

namespace corvilen::cli {

struct VerbArguments {
  QStringList positional;
  std::map<QString, QStringList> options;
  // The first mistake as one clause ("--by needs a value", "unknown option
  // --speed"); empty when there is none.
  QString mistake;

  QString one(const QString& name) const {
    const auto found = options.find(name);
    return found == options.end() ? QString() : found->second.back();
  }
  bool has(const QString& name) const { return options.count(name) > 0; }
};

// Reads arguments[2...] (the program's name, then the verb); every option in
// known takes a value.
VerbArguments readVerbArguments(const QStringList& arguments, const QStringList& known);

}  // namespace corvilen::cli
