// Events the program made that the user should look at: the events timed
// from a transcript. A mark follows its event as events are inserted and
// removed before it, and goes when the event's line changes (the user
// fine-tuned it) or the event goes; a new script has none. The marks are
// the window's for this session: nothing of them is written to the script.
#pragma once

#include <QObject>
#include <string>
#include <vector>

namespace corvilen {

class ScriptDocument;
enum class Change;

class ReviewMarks : public QObject {
  Q_OBJECT
 public:
  explicit ReviewMarks(ScriptDocument& document, QObject* parent = nullptr);

  // Marks the events (0-based) as their lines stand now.
  void mark(const std::vector<int>& events);
  bool marked(int event) const;
  // The marked events, ascending.
  std::vector<int> events() const;
  int count() const { return static_cast<int>(marks_.size()); }

 signals:
  void marksChanged();

 private:
  void follow(Change kind, int first, int last);

  struct Mark {
    int event;
    std::string line;
  };
  ScriptDocument& document_;
  std::vector<Mark> marks_;  // by event
};

}  // namespace corvilen
