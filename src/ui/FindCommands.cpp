#include "FindCommands.h"

#include <QMainWindow>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTextCursor>
#include <algorithm>
#include <utility>

#include "DisplayList.h"
#include "EventEditor.h"
#include "FindReplaceDialog.h"
#include "LongWalk.h"
#include "ScriptDocument.h"
#include "SpellingWords.h"
#include "VclControls.h"

namespace corvilen {

namespace {

const QString kTooCostly = "The expression is too costly to search with; simplify it.";

}  // namespace

FindReplaceDialog* FindCommands::findDialog() {
  if (dialog_ == nullptr) {
    dialog_ = new FindReplaceDialog(&host_.window);
    QObject::connect(dialog_, &FindReplaceDialog::findNextClicked, &host_.window,
                     [this] { host_.guarded([this] { FindNext1Click(); }); });
    QObject::connect(dialog_, &FindReplaceDialog::replaceOneClicked, &host_.window,
                     [this] { host_.guarded([this] { replaceOne(); }); });
    QObject::connect(dialog_, &FindReplaceDialog::replaceAllClicked, &host_.window,
                     [this] { host_.guarded([this] { replaceAll(); }); });
  }
  return dialog_;
}

void FindCommands::Find1Click() {
  FindReplaceDialog* dialog = findDialog();
  // What is selected in the text box is what the user wants to find; with
  // nothing selected, the word at the caret of the text box being typed in.
  const QTextCursor caret = host_.text.textCursor();
  const QString selected = caret.selectedText();
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) {
    dialog->FindText->setText(selected);
  } else if (selected.isEmpty() && host_.text.hasFocus()) {
    const std::vector<SpellingWord> words = spellingWords(host_.text.toPlainText());
    if (const SpellingWord* word = wordAt(words, caret.position()))
      dialog->FindText->setText(word->text);
  }
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  dialog->FindText->setFocus();
  dialog->FindText->selectAll();
}

// The replacement is typed once the pattern is right, so the caret starts in
// Find here too.
void FindCommands::Replace1Click() { Find1Click(); }

std::vector<int> FindCommands::searchedEvents() const {
  if (dialog_ != nullptr && dialog_->selectedOnly()) {
    // The events selected in the list (Ctrl-click, Shift-click), ascending;
    // the current one when the list has no selection.
    std::vector<int> events = host_.list.selectedRows();
    if (events.empty() && host_.document.eventSelection() >= 0)
      events.push_back(host_.document.eventSelection());
    return events;
  }
  return host_.editing.eventsFrom(0);
}

std::optional<TextSearch> FindCommands::currentSearch() {
  FindReplaceDialog* dialog = findDialog();
  if (dialog->FindText->text().isEmpty()) {
    Find1Click();
    return std::nullopt;
  }
  TextSearch search(dialog->FindText->text(), dialog->options());
  if (!search.isValid()) {
    dialog->showError(search.errorText());
    dialog->show();
    return std::nullopt;
  }
  dialog->showError({});
  return search;
}

void FindCommands::searchStopped(const QString& why) {
  dialog_->showError(why);
  host_.window.statusBar()->showMessage(why);
}

bool FindCommands::findMatch(bool forward) {
  const std::optional<TextSearch> search = currentSearch();
  if (!search) return false;
  const std::vector<int> events = searchedEvents();
  if (events.empty()) return false;
  const QTextCursor caret = host_.text.textCursor();
  FoundText found{};
  FindWalk::End end = FindWalk::End::NotFound;
  {
    // However long the walk, only an expression that runs away on one text
    // stops it; a long walk shows its progress and can be cancelled.
    LongWalk walk(&host_.window, "Finding \u201C" + dialog_->FindText->text() + "\u201D",
                  host_.progressDelay);
    const bool wasBusy = std::exchange(host_.busy, true);
    const auto idle = qScopeGuard([&] { host_.busy = wasBusy; });
    end = FindWalk::find(
        host_.document, *search, events, host_.document.eventSelection(),
        {caret.selectionStart(), caret.selectionEnd() - caret.selectionStart()}, forward,
        [&](std::size_t done, std::size_t total) { return walk.keepGoing(done, total); }, found);
  }
  switch (end) {
    case FindWalk::End::Found:
      showMatch(found.event, found.range);
      return true;
    case FindWalk::End::Cancelled:
      host_.window.statusBar()->showMessage("Find cancelled.");
      return false;
    case FindWalk::End::TooCostly:
      searchStopped(kTooCostly);
      return false;
    case FindWalk::End::NotFound:
      break;
  }
  host_.window.statusBar()->showMessage(
      QString("\u201C%1\u201D was not found.").arg(dialog_->FindText->text()));
  return false;
}

void FindCommands::showMatch(int event, TextRange match) {
  if (event != host_.document.eventSelection()) {
    const QModelIndex row = host_.list.items().index(event);
    if (dialog_->selectedOnly() && host_.list.selectionModel()->isSelected(row)) {
      // A match among the selected events makes its event current and keeps
      // the selection, so that the next find walks the same events.
      {
        const QSignalBlocker quiet(host_.list);
        host_.list.selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
      }
      host_.list.scrollTo(row);
      host_.document.setDisplaySelection(event);
    } else {
      host_.selectDisplayRow(event);
    }
    host_.loadCurrentEvent();
  }
  QTextCursor cursor(host_.text.document());
  cursor.setPosition(match.start);
  cursor.setPosition(match.end(), QTextCursor::KeepAnchor);
  host_.text.setTextCursor(cursor);
  host_.text.ensureCursorVisible();
  walk_.remember({event, match});
}

void FindCommands::replaceOne() {
  const std::optional<TextSearch> search = currentSearch();
  if (!search) return;
  const int current = host_.document.eventSelection();
  const QTextCursor caret = host_.text.textCursor();
  // The match shown is replaced only while it is still selected and still a
  // match; then, as without one, the next is found.
  if (const std::optional<FoundText> shown = walk_.replaceable(
          host_.document, *search, current,
          {caret.selectionStart(), caret.selectionEnd() - caret.selectionStart()})) {
    const QString replacement = search->replacementFor(host_.editing.editorText(current),
                                                       shown->range, dialog_->ReplaceText->text());
    if (!host_.report(host_.editing.replaceRange(current, shown->range, replacement))) return;
    host_.loadCurrentEvent();
    QTextCursor after(host_.text.document());
    after.setPosition(shown->range.start + static_cast<int>(replacement.size()));
    host_.text.setTextCursor(after);
    walk_.forget();
  }
  findMatch(true);
}

void FindCommands::replaceAll() {
  const std::optional<TextSearch> search = currentSearch();
  if (!search) return;
  Outcome outcome;
  {
    LongWalk walk(&host_.window, "Replacing \u201C" + dialog_->FindText->text() + "\u201D",
                  host_.progressDelay);
    const bool wasBusy = std::exchange(host_.busy, true);
    const auto idle = qScopeGuard([&] { host_.busy = wasBusy; });
    outcome = host_.editing.replaceAll(
        *search, searchedEvents(), dialog_->ReplaceText->text(),
        [&](std::size_t done, std::size_t total) { return walk.keepGoing(done, total); });
  }
  // A search that cost too much is told beside the field as well.
  if (outcome.kind == Outcome::Kind::Refused && !outcome.messages.empty() &&
      outcome.messages.front().form == Message::Form::StatusBar)
    dialog_->showError(outcome.messages.front().text);
  if (!host_.report(outcome)) return;
  walk_.forget();
  if (host_.document.eventSelection() >= 0) host_.loadCurrentEvent();
}

}  // namespace corvilen
