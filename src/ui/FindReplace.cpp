// Find and replace across the events: Edit, "Find..." (Ctrl+F), "Replace..."
// (Ctrl+H), "Find next" (F3) and "Find previous" (Shift+F3). Searching reads
// each event's text as the text box shows it, in the script's code page;
// replacing is the EventEditor's, Replace all as one undo step.
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTextCursor>
#include <algorithm>
#include <utility>

#include "FindReplaceDialog.h"
#include "LongWalk.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

const QString kTooCostly = "The expression is too costly to search with; simplify it.";

}  // namespace

FindReplaceDialog* TForm1::findDialog() {
  if (findDialog_ == nullptr) {
    findDialog_ = new FindReplaceDialog(this);
    connect(findDialog_, &FindReplaceDialog::findNextClicked, this,
            [this] { guarded([this] { FindNext1Click(); }); });
    connect(findDialog_, &FindReplaceDialog::replaceOneClicked, this,
            [this] { guarded([this] { replaceOne(); }); });
    connect(findDialog_, &FindReplaceDialog::replaceAllClicked, this,
            [this] { guarded([this] { replaceAll(); }); });
  }
  return findDialog_;
}

void TForm1::Find1Click() {
  FindReplaceDialog* dialog = findDialog();
  // What is selected in the text box is what the user wants to find.
  const QString selected = RichEdit1->textCursor().selectedText();
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
    dialog->FindText->setText(selected);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  dialog->FindText->setFocus();
  dialog->FindText->selectAll();
}

void TForm1::Replace1Click() {
  Find1Click();
  findDialog_->ReplaceText->setFocus();
  findDialog_->ReplaceText->selectAll();
}

void TForm1::FindNext1Click() { findMatch(true); }

void TForm1::FindPrevious1Click() { findMatch(false); }

std::vector<int> TForm1::searchedEvents() const {
  if (findDialog_ != nullptr && findDialog_->selectedOnly()) {
    // The events selected in the list (Ctrl-click, Shift-click), ascending;
    // the current one when the list has no selection.
    std::vector<int> events = ListBox3->selectedRows();
    if (events.empty() && document_.eventSelection() >= 0)
      events.push_back(document_.eventSelection());
    return events;
  }
  return editing_.eventsFrom(0);
}

std::optional<TextSearch> TForm1::currentSearch() {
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

void TForm1::searchStopped(const QString& why) {
  findDialog_->showError(why);
  statusBar()->showMessage(why);
}

bool TForm1::findMatch(bool forward) {
  const std::optional<TextSearch> search = currentSearch();
  if (!search) return false;
  const std::vector<int> events = searchedEvents();
  if (events.empty()) return false;
  const QTextCursor caret = RichEdit1->textCursor();
  FoundText found{};
  FindWalk::End end = FindWalk::End::NotFound;
  {
    // However long the walk, only an expression that runs away on one text
    // stops it; a long walk shows its progress and can be cancelled.
    LongWalk walk(this, "Finding \u201C" + findDialog_->FindText->text() + "\u201D", progressDelay);
    const bool wasBusy = std::exchange(busy_, true);
    const auto idle = qScopeGuard([&] { busy_ = wasBusy; });
    end = FindWalk::find(
        document_, *search, events, document_.eventSelection(),
        {caret.selectionStart(), caret.selectionEnd() - caret.selectionStart()}, forward,
        [&](std::size_t done, std::size_t total) { return walk.keepGoing(done, total); }, found);
  }
  switch (end) {
    case FindWalk::End::Found:
      showMatch(found.event, found.range);
      return true;
    case FindWalk::End::Cancelled:
      statusBar()->showMessage("Find cancelled.");
      return false;
    case FindWalk::End::TooCostly:
      searchStopped(kTooCostly);
      return false;
    case FindWalk::End::NotFound:
      break;
  }
  statusBar()->showMessage(
      QString("\u201C%1\u201D was not found.").arg(findDialog_->FindText->text()));
  return false;
}

void TForm1::showMatch(int event, TextRange match) {
  if (event != document_.eventSelection()) {
    const QModelIndex row = ListBox3->items().index(event);
    if (findDialog_->selectedOnly() && ListBox3->selectionModel()->isSelected(row)) {
      // A match among the selected events makes its event current and keeps
      // the selection, so that the next find walks the same events.
      {
        const QSignalBlocker quiet(ListBox3);
        ListBox3->selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
      }
      ListBox3->scrollTo(row);
      document_.setDisplaySelection(event);
    } else {
      selectDisplayRow(event);
    }
    ListBox3Click();
  }
  QTextCursor cursor(RichEdit1->document());
  cursor.setPosition(match.start);
  cursor.setPosition(match.end(), QTextCursor::KeepAnchor);
  RichEdit1->setTextCursor(cursor);
  RichEdit1->ensureCursorVisible();
  findWalk_.remember({event, match});
}

void TForm1::replaceOne() {
  const std::optional<TextSearch> search = currentSearch();
  if (!search) return;
  const int current = document_.eventSelection();
  const QTextCursor caret = RichEdit1->textCursor();
  // The match shown is replaced only while it is still selected and still a
  // match; then, as without one, the next is found.
  if (const std::optional<FoundText> shown = findWalk_.replaceable(
          document_, *search, current,
          {caret.selectionStart(), caret.selectionEnd() - caret.selectionStart()})) {
    const QString replacement = search->replacementFor(editing_.editorText(current), shown->range,
                                                       findDialog_->ReplaceText->text());
    if (!report(editing_.replaceRange(current, shown->range, replacement))) return;
    ListBox3Click();
    QTextCursor after(RichEdit1->document());
    after.setPosition(shown->range.start + static_cast<int>(replacement.size()));
    RichEdit1->setTextCursor(after);
    findWalk_.forget();
  }
  findMatch(true);
}

void TForm1::replaceAll() {
  const std::optional<TextSearch> search = currentSearch();
  if (!search) return;
  Outcome outcome;
  {
    LongWalk walk(this, "Replacing \u201C" + findDialog_->FindText->text() + "\u201D",
                  progressDelay);
    const bool wasBusy = std::exchange(busy_, true);
    const auto idle = qScopeGuard([&] { busy_ = wasBusy; });
    outcome = editing_.replaceAll(
        *search, searchedEvents(), findDialog_->ReplaceText->text(),
        [&](std::size_t done, std::size_t total) { return walk.keepGoing(done, total); });
  }
  // A search that cost too much is told beside the field as well.
  if (outcome.kind == Outcome::Kind::Refused && !outcome.messages.empty() &&
      outcome.messages.front().form == Message::Form::StatusBar)
    findDialog_->showError(outcome.messages.front().text);
  if (!report(outcome)) return;
  findWalk_.forget();
  if (document_.eventSelection() >= 0) ListBox3Click();
}
