#include "AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <filesystem>

#include "FilePath.h"
#include "OwnFiles.h"
#include "TextDecoding.h"

namespace corvilen {

namespace {

// Ten recent scripts, the window's place and a few hundred remembered
// scripts' videos, code pages and spelling choices take some kilobytes.
constexpr std::uint64_t kMaxSettingsBytes = 16 << 20;

// The sentence about a damaged file that was moved aside, until said.
QString& pendingNotice() {
  static QString notice;
  return notice;
}

// The damaged file moves to the first free "<path>.damaged", ".damaged-2", ...
// so that nothing the user might still want is written over.
std::optional<QString> moveAside(const QString& path) {
  for (int number = 1; number <= 100; ++number) {
    const QString aside =
        path + ".damaged" + (number == 1 ? QString() : QString("-%1").arg(number));
    std::error_code error;
    if (std::filesystem::symlink_status(filePath(aside), error).type() !=
        std::filesystem::file_type::not_found)
      continue;
    std::filesystem::rename(filePath(path), filePath(aside), error);
    if (!error) return aside;
    return std::nullopt;
  }
  return std::nullopt;
}

// Looks at the settings file before Qt opens it. Returns the sentence when it
// must not be used (then a scratch file stands in for it); a damaged file is
// moved aside and named in pendingNotice().
QString checkSettingsFile() {
  const QString path = settingsFilePath();
  const QString shown = QDir::toNativeSeparators(path);
  if (const auto refusal = ownFileRefusal(filePath(path)))
    return QString("Settings cannot be kept in \"%1\": %2.")
        .arg(shown, QString::fromStdString(*refusal));
  const OwnFileRead read = readOwnFile(filePath(path), kMaxSettingsBytes);
  if (read.status == OwnFileRead::Status::Missing) return {};
  if (read.status == OwnFileRead::Status::Failed)
    return QString("Settings cannot be read from \"%1\": %2.")
        .arg(shown, QString::fromLocal8Bit(read.reason.c_str()));
  std::optional<std::string> damage;
  if (read.status == OwnFileRead::Status::Refused)
    damage = read.reason;
  else
    damage = settingsTextProblem(read.bytes);
  if (!damage) return {};
  const std::optional<QString> aside = moveAside(path);
  if (!aside)
    return QString(
               "Settings cannot be read from \"%1\" (%2), and it cannot be moved aside; "
               "Corvilen runs with its defaults and leaves it as it is.")
        .arg(shown, QString::fromStdString(*damage));
  pendingNotice() =
      QString(
          "Settings could not be read from \"%1\" (%2); Corvilen starts with its "
          "defaults and kept the damaged file as \"%3\".")
          .arg(shown, QString::fromStdString(*damage), QDir::toNativeSeparators(*aside));
  return {};
}

}  // namespace

QString settingsFilePath() {
  // Where QSettings(IniFormat, UserScope, "Corvilen", "Corvilen") keeps its
  // file, asked of QSettings itself through a name that has no file, so that
  // nothing is opened: Qt fixes its folders once, and tests move them.
  const QSettings probe(QSettings::IniFormat, QSettings::UserScope, "Corvilen",
                        "Corvilen-unused-name");
  return QFileInfo(probe.fileName()).absolutePath() + "/Corvilen.ini";
}

std::optional<std::string> settingsTextProblem(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  // QSettings ends every line, the last one too, and escapes every control
  // character but the tab in what it writes.
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
      return "it holds control characters that no settings file holds";
  }
  if (!isValidUtf8(bytes)) return "it is not UTF-8 text";
  if (bytes.back() != '\n') return "it ends in the middle of a line";
  std::size_t number = 0;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find('\n', start);
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    ++number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[' && line.back() == ']') continue;
    if (line.find('=') != std::string_view::npos) continue;
    return "line " + std::to_string(number) + " is neither a group nor a setting";
  }
  return std::nullopt;
}

QString takeDamagedSettingsNotice() {
  QString notice;
  std::swap(notice, pendingNotice());
  return notice;
}

QString settingsProblem() {
  const QString refusal = checkSettingsFile();
  if (!refusal.isEmpty()) return refusal;
  return takeDamagedSettingsNotice();
}

std::unique_ptr<QSettings> openSettings() {
  if (checkSettingsFile().isEmpty())
    return std::make_unique<QSettings>(settingsFilePath(), QSettings::IniFormat);
  static QTemporaryDir scratch;
  return std::make_unique<QSettings>(scratch.filePath("Corvilen.ini"), QSettings::IniFormat);
}

QString scriptSettingsKey(const QString& scriptPath) {
  return QString::fromLatin1(QUrl::toPercentEncoding(scriptPath));
}

}  // namespace corvilen
