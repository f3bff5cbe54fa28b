// Find and replace across the events: Edit, "Find..." (Ctrl+F), "Replace..."
// (Ctrl+H), "Find next" (F3) and "Find previous" (Shift+F3). Searching reads
// each event's text as the text box shows it, in the script's code page;
// replacing is the EventEditor's, Replace all as one undo step.
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "Outcome.h"
#include "TextSearch.h"
#include "TextWalks.h"

class QMainWindow;

namespace corvilen {

class EventEditor;
class FindReplaceDialog;
class ScriptDocument;
class TListBox;
class TRichEdit;

class FindCommands {
 public:
  // What finding needs of the main window.
  struct Host {
    QMainWindow& window;  // holds the dialog, the progress and the status bar
    ScriptDocument& document;
    EventEditor& editing;
    TRichEdit& text;  // RichEdit1, where a match is shown
    TListBox& list;   // ListBox3, whose selection Selected only searches
    bool& busy;       // set while a long walk runs
    const std::chrono::milliseconds& progressDelay;
    std::function<void(const std::function<void()>&)> guarded;
    std::function<void()> loadCurrentEvent;  // ListBox3Click
    std::function<void(int)> selectDisplayRow;
    std::function<bool(const Outcome&)> report;
  };
  explicit FindCommands(Host host) : host_(std::move(host)) {}

  void Find1Click();
  void Replace1Click();
  void FindNext1Click() { findMatch(true); }
  void FindPrevious1Click() { findMatch(false); }
  FindReplaceDialog* findDialog();  // made at its first use

 private:
  bool findMatch(bool forward);
  void showMatch(int event, TextRange match);
  void replaceOne();
  void replaceAll();
  std::vector<int> searchedEvents() const;
  std::optional<TextSearch> currentSearch();
  void searchStopped(const QString& why);

  Host host_;
  FindReplaceDialog* dialog_ = nullptr;
  FindWalk walk_;
};

}  // namespace corvilen
