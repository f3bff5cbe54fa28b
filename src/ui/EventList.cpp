// New, insert, delete and duplicate events, the right-click selection, and chaining an event to the
// one before it.
#include "Chaining.h"
#include "CodePage.h"
#include "Errors.h"
#include "EventLine.h"
#include "TimeCode.h"
#include "Unit1.h"

using namespace corvilen;

namespace {
// How far the popup menu stands from the pointer: the list's left position
// inside its group box across, and a little down.
constexpr int kPopupDrop = 10;
}  // namespace

void TForm1::Button2Click() {
  const auto scope = step(StepName::NewEvent);
  const int count = document_.eventCount();
  document_.insertEvent(count, templateLine(TemplateEnd::TenSeconds),
                        newEventDisplayEntry(count + 1));
  document_.setEventSelection(count);
  selectDisplayRow(count);
  ListBox3Click();
}

void TForm1::Insertevent1Click() {
  // Both lists take the new event after the entry the user chose, so that
  // they stay in step even after a right-click moved only that selection.
  const auto scope = step(StepName::InsertEvent);
  const int chosen = document_.displaySelection();
  const int position = chosen + 1;
  document_.insertEvent(position, templateLine(TemplateEnd::TenSeconds),
                        newEventDisplayEntry(document_.eventCount()));
  selectDisplayRow(position);
  document_.setEventSelection(position);
  // The controls must show the event that their next edit changes.
  ListBox3Click();
}

void TForm1::Button4Click() { DeleteEevent1Click(); }

void TForm1::DeleteEevent1Click() {
  const int chosen = document_.displaySelection();
  if (chosen == 0) {
    dialogs().warning(this, "You can not delete the first event!", "Caution!");
    return;
  }
  // With no selection there is nothing to delete; the guard says so.
  if (chosen < 0 || chosen >= document_.eventCount()) throw ListIndexError(chosen);
  const auto scope = step(StepName::DeleteEvent);
  // Removing the selected row would move the view's current row on its own,
  // which the list reports as a user's choice.
  selectDisplayRow(-1);
  document_.removeEvent(chosen);
  selectDisplayRow(chosen - 1);
  document_.setEventSelection(chosen - 1);
  ListBox3Click();
}

void TForm1::Button3Click() { Duplicateevent1Click(); }

void TForm1::Duplicateevent1Click() {
  const auto scope = step(StepName::DuplicateEvent);
  const int chosen = document_.displaySelection();
  const int copy = document_.eventCount();
  document_.copyEvent(chosen, copy);
  document_.setEventSelection(copy);
  selectDisplayRow(copy);
  // After a right-click the copy is of another event than the controls show.
  ListBox3Click();
}

void TForm1::ListBox3MouseDown(Qt::MouseButton button, QPoint position) {
  if (button != Qt::RightButton) return;
  const QModelIndex hit = ListBox3->indexAt(position);
  const QPoint pointer = ListBox3->viewport()->mapToGlobal(position);
  if (!hit.isValid()) {
    // Below the last entry the list's own popup menu opens, selecting nothing.
    PopupMenu1->popup(pointer);
    return;
  }
  selectDisplayRow(hit.row());
  PopupMenu1->popup(pointer + QPoint(ListBox3->x(), kPopupDrop));
}

void TForm1::Settimeasp1Click() {
  // The entry the user chose is the event that changes, whichever event the
  // controls showed before; event selection then loads it.
  int chosen = -1;
  std::string previousLine;
  std::string line;
  try {
    chosen = document_.displaySelection();
    previousLine = document_.line(chosen - 1);
    line = document_.line(chosen);
  } catch (const std::exception&) {
    dialogs().warning(this, "Fuck, there is no previous event!", "Error!");
    return;
  }
  // Only a whole time code from a line with the layout is copied, and only
  // into a line that has both time fields; anything else would shift every
  // later field of the event.
  const std::string commaAndEnd = readField(previousLine, columns::kCommaAndEndTime);
  const std::string previousEnd = readField(previousLine, columns::kEndTime);
  QString why;
  if (commaAndEnd.empty() || commaAndEnd.front() != ',' || !isTimeCode(previousEnd)) {
    why = QString("Event %1 has no valid end time (columns %2-%3 hold \"%4\").")
              .arg(chosen)
              .arg(columns::kEndTime.firstColumn)
              .arg(columns::kEndTime.firstColumn + columns::kEndTime.width - 1)
              .arg(toDisplay(readField(previousLine, columns::kEndTime)));
  } else if (!holdsField(line, columns::kEndTime)) {
    why = QString("Event %1 has no start and end time: its line ends at column %2.")
              .arg(chosen + 1)
              .arg(line.size());
  }
  if (!why.isEmpty()) {
    dialogs().warning(this, why + QString(" Event %1 was not changed.").arg(chosen + 1), "Error!");
    return;
  }
  try {
    const auto scope = step(StepName::SetTimeAsPreviousEnd);
    document_.setLine(chosen, chainedLine(line, previousLine));
    document_.setDisplayEntry(chosen, chainedEntry(document_.displayEntry(chosen), previousEnd));
    ListBox3Click();
  } catch (const std::exception&) {
    dialogs().warning(this, "Fuck, there is no previous event!", "Error!");
  }
}
