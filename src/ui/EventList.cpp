// New, insert, delete and duplicate events, the right-click selection, and chaining an event to the
// one before it.
#include <exception>

#include "Unit1.h"

using namespace corvilen;

namespace {
// How far the popup menu stands from the pointer: the list's left position
// inside its group box across, and a little down.
constexpr int kPopupDrop = 10;
}  // namespace

void TForm1::Button2Click() {
  // Event selection joins the step, so that undo finds the new event current.
  const auto scope = step(StepName::NewEvent);
  if (report(editing_.newEvent())) ListBox3Click();
}

void TForm1::Insertevent1Click() {
  const auto scope = step(StepName::InsertEvent);
  // The controls must show the event that their next edit changes.
  if (report(editing_.insertEvent())) ListBox3Click();
}

void TForm1::Button4Click() { DeleteEevent1Click(); }

void TForm1::DeleteEevent1Click() {
  const auto scope = step(StepName::DeleteEvent);
  if (report(editing_.deleteEvent())) ListBox3Click();
}

void TForm1::Button3Click() { Duplicateevent1Click(); }

void TForm1::Duplicateevent1Click() {
  const auto scope = step(StepName::DuplicateEvent);
  // After a right-click the copy is of another event than the controls show.
  if (report(editing_.duplicateEvent())) ListBox3Click();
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
  const auto scope = step(StepName::SetTimeAsPreviousEnd);
  if (!report(editing_.setTimeAsPreviousEnd())) return;
  try {
    ListBox3Click();
  } catch (const std::exception&) {
    dialogs().warning(this, "Fuck, there is no previous event!", "Error!");
  }
}
