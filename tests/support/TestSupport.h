// The helpers the GoogleTest programs share: files as bytes, native event
// lines, and what undo must give back (a document's snapshot and the exact
// undo/redo check every operation passes). The document helpers are
// templates, so that a test program of the format layer includes this
// without the document layer.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "CaseName.h"
#include "EventLine.h"
#include "Script.h"
#include "TimeCode.h"

namespace corvilen::testing_support {

// --- files ---------------------------------------------------------------------

inline std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file's bytes as Qt holds them; empty when it cannot be read.
inline QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A character device of our own (the null device's numbers) where we may make
// one; /dev/null otherwise, which a wrong rename could not replace without
// that right either.
inline std::filesystem::path deviceIn(const std::filesystem::path& folder) {
  const std::filesystem::path node = folder / "device";
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return node;
  return "/dev/null";
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// --- event lines ---------------------------------------------------------------

// The 0:00:10.00 template with the text and the type's effect field.
inline std::string eventLine(std::string_view text, EventType type = EventType::Subtitle) {
  std::string line = replaceText(templateLine(TemplateEnd::TenSeconds), text);
  return replaceField(line, columns::kEffectWithSeparator, effectWithSeparator(type));
}

// A subtitle from start to end (centiseconds).
inline std::string timedLine(int start, int end, std::string_view text = "Hello") {
  std::string line = eventLine(text);
  line = replaceField(line, columns::kStartTime, timeCodeOf(start));
  return replaceField(line, columns::kEndTime, timeCodeOf(end));
}

// --- undo ------------------------------------------------------------------------

// Everything undo must give back: the header block, the event lines and the
// display entries, byte for byte.
struct Snapshot {
  Lines header;
  Lines events;
  std::vector<std::string> entries;
  bool operator==(const Snapshot&) const = default;
};

[[maybe_unused]] inline void PrintTo(const Snapshot& snapshot, std::ostream* out) {
  for (const std::string& line : snapshot.events) *out << "\n  " << line;
  for (const std::string& entry : snapshot.entries) *out << "\n  " << entry;
}

template <typename Document>
Snapshot snapshotOf(const Document& document) {
  return {document.header(), document.events().toLines(), document.displayEntries()};
}

// Runs the operation, which must change the document as one undo step, then
// checks that undo gives back the state before it exactly, redo the state
// after it, and both again. Returns the state after the operation.
template <typename Document>
Snapshot expectExactUndoRedo(Document& document, const std::function<void()>& operation) {
  const Snapshot before = snapshotOf(document);
  const int steps = document.undoStack().count();
  operation();
  const Snapshot after = snapshotOf(document);
  EXPECT_NE(after, before) << "the operation changed nothing";
  EXPECT_EQ(document.undoStack().count(), steps + 1) << "not one undo step";
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_TRUE(document.canUndo());
    document.undo();
    EXPECT_EQ(snapshotOf(document), before) << "undo";
    EXPECT_TRUE(document.canRedo());
    document.redo();
    EXPECT_EQ(snapshotOf(document), after) << "redo";
  }
  return after;
}

}  // namespace corvilen::testing_support
