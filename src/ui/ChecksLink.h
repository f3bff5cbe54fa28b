// Ties the checks to the main window: DocumentChecks (editing/) keeps the
// findings in step with the document; this marks each row of the event list
// with its worst finding, lists every finding in the Checks panel and checks
// waiting rows when a handler ends. The rules themselves live in
// format/Checks.
#pragma once

#include <QAbstractListModel>
#include <QDockWidget>
#include <QIcon>
#include <QMainWindow>
#include <QObject>
#include <functional>
#include <vector>

#include "Checks.h"
#include "DocumentChecks.h"
#include "ReviewMarks.h"
#include "TimingMarks.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace corvilen {

class DisplayListModel;
class PreviewLink;
class ScriptDocument;
class UniformRowView;

// Every finding of the script, one row each: "event N: kind: sentence"; the
// events marked for review among them, as "event N: review: ...".
class FindingsModel : public QAbstractListModel {
  Q_OBJECT
 public:
  FindingsModel(const ScriptChecker& checker, const ScriptDocument& document,
                const ReviewMarks& review, QObject* parent = nullptr);
  static QString reviewLine(int event);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // Lists the findings afresh.
  void rebuild();
  // The 0-based event of a row.
  int eventOf(int row) const { return rows_[row].event; }
  CheckKind kindOf(int row) const { return rows_[row].kind; }
  bool isReview(int row) const { return rows_[row].review; }

 private:
  struct Row {
    int event;
    CheckKind kind;
    bool review = false;
  };
  const ScriptChecker& checker_;
  const ScriptDocument& document_;
  const ReviewMarks& review_;
  std::vector<Row> rows_;
};

class ChecksLink : public QObject {
  Q_OBJECT
 public:
  // What the checks need of the main window.
  struct Host {
    QMainWindow& window;  // holds the dock
    ScriptDocument& document;
    DisplayListModel& rows;  // the event list, marked with the findings
    QAction* entry;          // View, "Checks": checked while the panel shows
    std::function<void(int event)> selectEvent;
    // The preview, when it has been made: its video's frame rate.
    std::function<PreviewLink*()> preview;
  };
  explicit ChecksLink(Host host);

  const ScriptChecker& checker() const { return checks_->checker(); }
  // A whole check is due or running (after an Open); the marks follow.
  bool checking() const { return checks_->wholeCheckDue(); }
  QDockWidget* dock() const { return dock_; }
  FindingsModel& findings() { return *findings_; }

  // The event list's mark and tooltip of a row.
  QVariant rowNote(int row, int role) const;

  // Shows or hides the panel and remembers the choice.
  void setOpen(bool open);
  static bool wasOpen();

  // Checks with the profile chosen in the settings (after Settings changed
  // the profiles) and the video's frame rate, when one is open.
  void useChosenProfile();
  // Brings the findings up to date with every change made so far.
  void flush();
  // The rows changed by the handler that just ended; a whole check that is
  // due waits for the next turn of the event loop, after the window shows
  // the new script.
  void flushRows();

  static QIcon markOf(Severity severity);

  // The shot changes and speech the window knows for its media; the
  // crosses-cut check and the timing commands use them.
  void setTimingMarks(TimingMarks marks);
  const TimingMarks& timingMarks() const { return marks_; }
  const CheckContext& context() const { return checks_->context(); }
  // The events timed from a transcript, listed in the panel until changed.
  ReviewMarks& reviewMarks() { return *review_; }

 signals:
  // "Snap" was pressed on a crosses-cut finding of the event.
  void snapRequested(int event);

 private:
  void afterFullCheck();
  void afterUpdate(const std::vector<int>& changedEvents);
  void scheduleFlush();
  void showSummary();
  // "Snap" follows the finding chosen in the list.
  void followChosenFinding();

  Host host_;
  QMainWindow& form_;
  DocumentChecks* checks_ = nullptr;
  bool flushScheduled_ = false;
  QDockWidget* dock_ = nullptr;
  QLabel* summary_ = nullptr;
  QComboBox* profileBox_ = nullptr;
  UniformRowView* list_ = nullptr;
  FindingsModel* findings_ = nullptr;
  bool findingsStale_ = true;
  QPushButton* snap_ = nullptr;
  ReviewMarks* review_ = nullptr;
  TimingMarks marks_;
};

}  // namespace corvilen
