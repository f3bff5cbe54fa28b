// Arbitrary arguments (NUL-separated, after the program's name) through the
// command line's parsing: it must end in a request or in one line per
// message on stderr, each starting with the program's name and holding no
// control character, so that a file name can never break or fake a line.
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CommandLine.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

bool isOneMessagePerLine(const QString& text) {
  if (text.isEmpty()) return true;
  if (!text.endsWith('\n')) return false;
  for (const QString& line : text.chopped(1).split('\n')) {
    if (!line.startsWith("corvilen: ")) return false;
    for (const QChar character : line)
      if (character.category() == QChar::Other_Control) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication application(*argc, *argv);
  QCoreApplication::setApplicationName("corvilen");
  QCoreApplication::setApplicationVersion("1.0.0");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QStringList arguments{"corvilen"};
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (!text.isEmpty()) arguments += text.split(QChar(u'\0'));
  if (arguments.size() > 32) return 0;

  QString out;
  QString err;
  QTextStream outStream(&out);
  QTextStream errStream(&err);
  const corvilen::CommandLineRequest request =
      corvilen::parseCommandLine(arguments, outStream, errStream);
  outStream.flush();
  errStream.flush();

  using Kind = corvilen::CommandLineRequest::Kind;
  switch (request.kind) {
    case Kind::Exit:
      check(request.exitCode == 0 || request.exitCode == 2);
      check(request.exitCode == 0 ? err.isEmpty() : !err.isEmpty());
      break;
    case Kind::Window:
      check(err.isEmpty());
      check(request.file.isEmpty() || arguments.contains(request.file));
      break;
    default:
      check(err.isEmpty());
      check(arguments.contains(request.input) && arguments.contains(request.output));
      break;
  }
  check(isOneMessagePerLine(err));
  return 0;
}
