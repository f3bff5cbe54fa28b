// Small scripts written on the fly for the window tests, and read-outs of the
// window's lists.
#pragma once

#include <QFile>
#include <QString>
#include <string>
#include <string_view>

#include "EventLine.h"
#include "Script.h"
#include "Unit1.h"

namespace fixture {

// The 0:00:10.00 template line with its text field replaced.
inline std::string eventLine(std::string_view text = "new Text") {
  return corvilen::replaceText(corvilen::templateLine(corvilen::TemplateEnd::TenSeconds), text);
}

inline std::string withField(std::string line, corvilen::Field field, std::string_view code) {
  return corvilen::replaceField(line, field, code);
}

inline std::string bytesOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

inline void writeBytes(const QString& path, std::string_view bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly))
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// The header template followed by events, CR LF after every line.
inline QString writeScript(const QString& path, const corvilen::Lines& events,
                           corvilen::Lines header = corvilen::headerTemplate()) {
  writeBytes(path, corvilen::serializeLines(corvilen::mergeScript(header, events)));
  return path;
}

inline const std::string& entry(const TForm1& form, int index) {
  return form.ListBox3->items().at(index);
}

inline const std::string& line(const TForm1& form, int index) { return form.ListBox1.at(index); }

inline QString latin1(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace fixture
