// Find and replace across the events: Edit, "Find..." (Ctrl+F), "Replace..."
// (Ctrl+H), "Find next" (F3) and "Find previous" (Shift+F3). Searching reads
// each event's text as the text box shows it; replacing writes the event
// lines through the document, Replace all as one undo step.
#include <QElapsedTimer>
#include <QStatusBar>
#include <QTextCursor>
#include <algorithm>

#include "CodePage.h"
#include "EventLine.h"
#include "FindReplaceDialog.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

// However slow an expression is on each text, a search gives up after this.
constexpr qint64 kSearchBudgetMs = 1000;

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
  std::vector<int> events;
  if (findDialog_ != nullptr && findDialog_->selectedOnly()) {
    for (const QModelIndex& row : ListBox3->selectionModel()->selectedRows())
      events.push_back(row.row());
    if (events.empty() && document_.eventSelection() >= 0)
      events.push_back(document_.eventSelection());
    std::sort(events.begin(), events.end());
    return events;
  }
  events.resize(static_cast<std::size_t>(document_.eventCount()));
  for (int i = 0; i < document_.eventCount(); ++i) events[static_cast<std::size_t>(i)] = i;
  return events;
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

  const int current = document_.eventSelection();
  const QTextCursor caret = RichEdit1->textCursor();
  auto here = std::find(events.begin(), events.end(), current);
  const bool inScope = here != events.end();
  const std::size_t first = inScope ? static_cast<std::size_t>(here - events.begin()) : 0;
  const std::size_t count = events.size();

  QElapsedTimer clock;
  clock.start();
  QString text;
  // Every event once, starting in the current one at the caret, then once
  // more the current one from its other end, so that a search wraps round.
  for (std::size_t step = 0; step <= count; ++step) {
    const std::size_t at =
        forward ? (first + step) % count : (first + count - step % count) % count;
    const int event = events[at];
    readEditorText(document_.line(event), text);
    std::optional<TextRange> match;
    const bool fromCaret = step == 0 && inScope;
    if (forward)
      match = search->findNext(text, fromCaret ? caret.selectionEnd() : 0);
    else
      match = search->findPrevious(text, fromCaret ? caret.selectionStart() : -1);
    if (search->failure() == SearchFailure::TooCostly) {
      searchStopped(kTooCostly);
      return false;
    }
    if (match) {
      showMatch(event, *match);
      return true;
    }
    if (clock.elapsed() > kSearchBudgetMs) {
      searchStopped(kTooCostly);
      return false;
    }
  }
  statusBar()->showMessage(
      QString("\u201C%1\u201D was not found.").arg(findDialog_->FindText->text()));
  return false;
}

void TForm1::showMatch(int event, TextRange match) {
  if (event != document_.eventSelection()) {
    selectDisplayRow(event);
    ListBox3Click();
  }
  QTextCursor cursor(RichEdit1->document());
  cursor.setPosition(match.start);
  cursor.setPosition(match.end(), QTextCursor::KeepAnchor);
  RichEdit1->setTextCursor(cursor);
  RichEdit1->ensureCursorVisible();
  lastMatch_ = {event, match};
}

std::optional<std::string> TForm1::encodedReplacement(const QString& replacement) {
  if (const std::optional<QChar> refused = firstUnencodable(replacement)) {
    dialogs().warning(this,
                      QString("The replacement holds \u201C%1\u201D, which the script's code page "
                              "cannot store. Nothing was replaced.")
                          .arg(*refused),
                      "Caution!");
    return std::nullopt;
  }
  return fromDisplay(replacement);
}

namespace {

std::string lineWithEditorBytes(std::string_view line, const std::string& bytes) {
  // The editor text's line breaks become "\N" one for one, so that a text
  // ending with "\N" keeps it.
  std::string field;
  field.reserve(bytes.size() + 8);
  for (const char byte : bytes) {
    if (byte == '\n')
      field += "\\N";
    else
      field += byte;
  }
  return replaceText(line, field);
}

}  // namespace

std::string TForm1::lineWithEditorText(int event, const QString& text) const {
  return lineWithEditorBytes(document_.line(event), fromDisplay(text).value_or(std::string()));
}

void TForm1::replaceOne() {
  const std::optional<TextSearch> search = currentSearch();
  if (!search) return;
  const int current = document_.eventSelection();
  const QTextCursor caret = RichEdit1->textCursor();
  if (lastMatch_ && lastMatch_->event == current &&
      caret.selectionStart() == lastMatch_->range.start &&
      caret.selectionEnd() == lastMatch_->range.end()) {
    const QString text = readEditorText(document_.line(current));
    if (search->findNext(text, lastMatch_->range.start) == lastMatch_->range) {
      const QString replacement =
          search->replacementFor(text, lastMatch_->range, findDialog_->ReplaceText->text());
      if (!encodedReplacement(replacement)) return;
      const QString replaced =
          text.left(lastMatch_->range.start) + replacement + text.mid(lastMatch_->range.end());
      {
        const auto scope = step(StepName::Replace);
        document_.setLine(current, lineWithEditorText(current, replaced));
        document_.rebuildDisplayEntry(current);
      }
      ListBox3Click();
      QTextCursor after(RichEdit1->document());
      after.setPosition(lastMatch_->range.start + static_cast<int>(replacement.size()));
      RichEdit1->setTextCursor(after);
      lastMatch_.reset();
    }
  }
  findMatch(true);
}

void TForm1::replaceAll() {
  const std::optional<TextSearch> search = currentSearch();
  if (!search) return;
  const QString replacement = findDialog_->ReplaceText->text();
  if (!encodedReplacement(replacement)) return;

  QElapsedTimer clock;
  clock.start();
  std::vector<std::pair<int, std::string>> changed;
  int replacements = 0;
  QString text;
  for (const int event : searchedEvents()) {
    readEditorText(document_.line(event), text);
    int count = 0;
    const QString replaced = search->replaceAll(text, replacement, &count);
    if (search->failure() == SearchFailure::TooCostly || clock.elapsed() > kSearchBudgetMs) {
      searchStopped(kTooCostly + " Nothing was replaced.");
      return;
    }
    if (count == 0) continue;
    // A group may repeat text of the event, which the code page holds.
    const std::optional<std::string> bytes = fromDisplay(replaced);
    if (!bytes) {
      encodedReplacement(replaced);
      return;
    }
    replacements += count;
    changed.emplace_back(event, lineWithEditorBytes(document_.line(event), *bytes));
  }
  if (changed.empty()) {
    statusBar()->showMessage(
        QString("\u201C%1\u201D was not found.").arg(findDialog_->FindText->text()));
    return;
  }
  {
    const auto scope = step(StepName::Replace);
    for (auto& [event, line] : changed) {
      document_.setLine(event, std::move(line));
      document_.rebuildDisplayEntry(event);
    }
  }
  lastMatch_.reset();
  if (document_.eventSelection() >= 0) ListBox3Click();
  statusBar()->showMessage(QString("%1 %2 in %3 %4.")
                               .arg(replacements)
                               .arg(replacements == 1 ? "replacement" : "replacements")
                               .arg(changed.size())
                               .arg(changed.size() == 1 ? "event" : "events"));
}
