// The command line's work on a script without a window:
//   corvilen check FILE [--profile NAME]
//   corvilen shift IN OUT --by ±TIME [--from-event N]
//   corvilen sync IN OUT --event N1=TIME1 --event N2=TIME2
//   corvilen fps IN OUT --from A --to B
// Exit codes as the export's: 0 done (check: no error found), 1 failed (check:
// an error found), 2 bad arguments.
#pragma once

#include <QStringList>
#include <QTextStream>
#include <optional>

namespace corvilen {

// The help text's lines for these subcommands.
QString subcommandsHelp();

// Runs the subcommand named by arguments[1] (the program's name first) and
// returns its exit code; nullopt when arguments[1] names none of them.
std::optional<int> runSubcommand(const QStringList& arguments, QTextStream& out, QTextStream& err);

}  // namespace corvilen
