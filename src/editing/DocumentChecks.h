// The checks of the open script, kept in step with the document through its
// change notices: lines changed in place are gathered and checked again when
// flush() is called (the window calls it when a handler ends or on the next
// turn of the event loop); insertions and removals are followed at once; a
// new script or a changed header block is checked whole, at once or, when
// the whole check is deferred, when checkWholeIfDue() or flush() is called.
// Nothing here draws: the window's marks and panel listen to the signals.
#pragma once

#include <QObject>
#include <thread>
#include <utility>
#include <vector>

#include "Checks.h"

namespace corvilen {

class ScriptDocument;
enum class Change;

class DocumentChecks : public QObject {
  Q_OBJECT
 public:
  explicit DocumentChecks(ScriptDocument& document, QObject* parent = nullptr);

  const ScriptChecker& checker() const { return checker_; }
  // The profile and frame rate the checks use; checks the whole script.
  void setLimits(const CheckProfile& profile, double framesPerSecond);
  // The shot changes (first frames of new shots at that rate, ascending)
  // the crosses-cut check looks at; checks the whole script.
  void setCuts(std::vector<long long> cuts);
  const CheckContext& context() const { return context_; }
  // Checks the whole script again.
  void checkAll();
  // Checks again the lines changed since the last flush, or the whole
  // script when a whole check is due.
  void flush();
  bool hasWaitingRows() const { return !waiting_.empty(); }

  // A new script or header is then not checked inside the change that
  // brought it: the findings are emptied, wholeCheckWaiting() is sent, and
  // the check runs when checkWholeIfDue() or flush() is called. The window
  // uses this so that a large script shows before its checks are done.
  void setWholeCheckDeferred(bool deferred) { deferred_ = deferred; }
  bool wholeCheckDue() const { return wholeCheckDue_; }
  void checkWholeIfDue();
  // Starts the whole check that is due on a worker thread, over a copy of
  // the lines, and returns at once; the findings are taken over on this
  // object's thread when it ends (checkedAll()). Lines changed meanwhile are
  // checked again after it; an insertion, a removal or another script
  // meanwhile starts it again. flush() still checks at once.
  void checkWholeInBackgroundIfDue();
  bool checkingInBackground() const { return running_ > 0; }
  ~DocumentChecks() override;

 signals:
  // The first changed line is waiting to be checked again.
  void rowsWaiting();
  // The findings of these events (0-based, ascending) changed.
  void updated(const std::vector<int>& events);
  // Every event was checked again (or, when a whole check is deferred,
  // the findings were emptied until it runs).
  void checkedAll();
  // A whole check is due; see setWholeCheckDeferred().
  void wholeCheckWaiting();

 private:
  void follow(Change kind, int first, int last);

  ScriptDocument& document_;
  ScriptChecker checker_;
  CheckContext context_;
  // Ranges of rows changed in place since the last flush, first to last.
  std::vector<std::pair<int, int>> waiting_;
  bool deferred_ = false;
  bool wholeCheckDue_ = false;

  void takeBackgroundCheck(unsigned generation, ScriptChecker checker, CheckContext context);
  // Each background check is named by the generation it started in; a new
  // script, an insertion or a removal makes the running one stale.
  unsigned generation_ = 0;
  int running_ = 0;
  bool staleWhileRunning_ = false;
  std::vector<std::pair<int, int>> changedWhileRunning_;
  std::vector<std::thread> workers_;
};

}  // namespace corvilen
