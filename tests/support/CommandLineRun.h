// Runs the built program the way a script or a terminal without a display
// would: no display variables, and whatever folders (settings, cache, home)
// the test gives it, so the user's own never leak into a test or out of it.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace corvilen::testing_support {

struct CommandRun {
  int exitCode;  // -1 when the program crashed or did not end in time
  QString out;
  QString err;
};

struct CommandOptions {
  // Set on top of the caller's environment, display variables removed.
  std::vector<std::pair<QString, QString>> environment = {};
  QString workingDirectory = {};
  int timeoutMs = 30000;
};

inline CommandRun runCorvilen(const QStringList& arguments, const CommandOptions& options = {}) {
  QProcess process;
  if (!options.workingDirectory.isEmpty()) process.setWorkingDirectory(options.workingDirectory);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(name);
  for (const auto& [name, value] : options.environment) environment.insert(name, value);
  process.setProcessEnvironment(environment);
  process.start(CORVILEN_BINARY, arguments);
  const bool finished = process.waitForFinished(options.timeoutMs);
  EXPECT_TRUE(finished) << "corvilen " << arguments.join(' ').toStdString() << " did not end in "
                        << options.timeoutMs << " ms";
  if (!finished) {
    process.kill();
    process.waitForFinished();
  }
  return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace corvilen::testing_support
