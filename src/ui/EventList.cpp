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
  ListBox1.Items.push_back(templateLine(TemplateEnd::TenSeconds));
  ListBox3->items().append(newEventDisplayEntry(ListBox1.count()));
  ListBox1.ItemIndex = ListBox1.count() - 1;
  ListBox3->setItemIndex(ListBox3->items().count() - 1);
  ListBox3Click();
}

void TForm1::Insertevent1Click() {
  // Both lists take the new event after the entry the user chose, so that
  // they stay in step even after a right-click moved only that selection.
  const int chosen = ListBox3->ItemIndex();
  const int position = chosen + 1;
  ListBox3->items().insert(position, newEventDisplayEntry(ListBox1.count()));
  ListBox3->setItemIndex(position);
  ListBox1.Items.insert(ListBox1.Items.begin() + position, templateLine(TemplateEnd::TenSeconds));
  ListBox1.ItemIndex = position;
  // The controls must show the event that their next edit changes.
  ListBox3Click();
}

void TForm1::Button4Click() { DeleteEevent1Click(); }

void TForm1::DeleteEevent1Click() {
  const int chosen = ListBox3->ItemIndex();
  if (chosen == 0) {
    dialogs().warning(this, "You can not delete the first event!", "Caution!");
    return;
  }
  // With no selection there is nothing to delete; the guard says so.
  if (chosen < 0 || chosen >= ListBox1.count()) throw ListIndexError(chosen);
  ListBox1.Items.erase(ListBox1.Items.begin() + chosen);
  // Removing the selected row would move the view's current row on its own,
  // which the list reports as a user's choice.
  ListBox3->setItemIndex(-1);
  ListBox3->items().remove(chosen);
  ListBox3->setItemIndex(chosen - 1);
  ListBox1.ItemIndex = chosen - 1;
  ListBox3Click();
}

void TForm1::Button3Click() { Duplicateevent1Click(); }

void TForm1::Duplicateevent1Click() {
  const int chosen = ListBox3->ItemIndex();
  std::string line = ListBox1.at(chosen);
  std::string entry = ListBox3->items().at(chosen);
  ListBox1.Items.push_back(std::move(line));
  ListBox3->items().append(std::move(entry));
  ListBox1.ItemIndex = ListBox1.count() - 1;
  ListBox3->setItemIndex(ListBox3->items().count() - 1);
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
  ListBox3->setItemIndex(hit.row());
  PopupMenu1->popup(pointer + QPoint(ListBox3->x(), kPopupDrop));
}

void TForm1::Settimeasp1Click() {
  // The entry the user chose is the event that changes, whichever event the
  // controls showed before; event selection then loads it.
  int chosen = -1;
  std::string previousLine;
  std::string line;
  try {
    chosen = ListBox3->ItemIndex();
    previousLine = ListBox1.at(chosen - 1);
    line = ListBox1.at(chosen);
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
    ListBox1.set(chosen, chainedLine(line, previousLine));
    ListBox3->items().set(chosen, chainedEntry(ListBox3->items().at(chosen), previousEnd));
    ListBox3Click();
  } catch (const std::exception&) {
    dialogs().warning(this, "Fuck, there is no previous event!", "Error!");
  }
}
