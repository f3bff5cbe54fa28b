// The checks in the window (View, "Checks" and "Settings...") and the
// batch timing commands (Edit, "Shift times...", "Synchronize by two
// events...", "Change frame rate..."). Each batch command is one undo step
// and changes nothing when a time would leave 0:00:00.00 .. 9:59:59.99.
#include <QStatusBar>

#include "AppSettings.h"
#include "CheckProfiles.h"
#include "ChecksLink.h"
#include "CommandKeySettings.h"
#include "SettingsDialog.h"
#include "TimeCode.h"
#include "TimingDialogs.h"
#include "Unit1.h"

using namespace corvilen;

void TForm1::createCheckCommands() {
  checksLink_ = new ChecksLink({.window = *this,
                                .document = document_,
                                .rows = ListBox3->items(),
                                .entry = Checks1,
                                .selectEvent = [this](int event) { selectEvent(event); },
                                .preview = [this] { return previewLink_; }});
  // Changed rows are flushed when a handler has finished, not in the middle of its work.
  connect(this, &TForm1::handlerFinished, checksLink_, &ChecksLink::flushRows);
  connect(checksLink_, &ChecksLink::snapRequested, this,
          [this](int event) { guarded([&] { snapEventToCut(event); }); });
  // Opened last, when the link is stored and its signals are connected.
  if (ChecksLink::wasOpen()) checksLink_->setOpen(true);
}

void TForm1::Checks1Click() { checksLink_->setOpen(Checks1->isChecked()); }

void TForm1::selectEvent(int index) {
  // Valid indexes run from 0 to eventCount() - 1; others are ignored without a message.
  if (index < 0 || index >= document_.eventCount()) return;
  guarded([&] {
    ListBox3->setItemIndex(index);
    // Calls the list's click handler directly, so the event is loaded as if the user had clicked
    // its row.
    ListBox3Click();
  });
  ListBox3->setFocus();
}

void TForm1::Settings1Click() {
  const auto settings = openSettings();
  SettingsDialog dialog(this, loadCheckProfiles(*settings), new KeysPage(commandKeys_, dialogs()));
  // Leaving the dialog any other way than by accepting it stores neither keys nor profiles.
  if (dialogs().showModal(&dialog) != QDialog::Accepted) return;
  // The keys do not wait for the profiles: each page is taken on its own.
  saveCommandKeys(*settings, storedCommandKeys(dialog.keysPage->keys()));
  applyCommandKeys(dialog.keysPage->keys());
  updateCommandStates();
  QString why;
  const std::optional<std::vector<CheckProfile>> profiles = dialog.profiles(&why);
  if (!profiles) {
    dialogs().warning(this, why + "\n\nThe profiles were not changed.", "Caution!");
    return;
  }
  saveCheckProfiles(*settings, *profiles);
  checksLink_->useChosenProfile();
}

// The common end of the batch commands: reports the outcome and, if report accepts it, refreshes
// the controls.
void TForm1::retimed(const Outcome& outcome) {
  if (!report(outcome)) return;
  // The controls show the current event's new times.
  const int current = document_.eventSelection();
  // The event is loaded again only if it is also the row selected in the list; with no selection,
  // -1, nothing is loaded.
  if (current >= 0 && current == document_.displaySelection()) ListBox3Click();
}

void TForm1::ShiftTimes1Click() {
  const int count = document_.eventCount();
  if (count == 0) return;
  ShiftTimesDialog dialog(this);
  const std::vector<int> selected = ListBox3->selectedRows();
  // The choice needs at least one selected row. It is preset only from two rows on; with a single
  // row the dialog keeps its own default.
  dialog.selectedEvents->setEnabled(!selected.empty());
  if (selected.size() > 1) dialog.selectedEvents->setChecked(true);
  if (dialogs().showModal(&dialog) != QDialog::Accepted) return;
  QString why;
  const std::optional<long long> shift = dialog.shift(&why);
  // A shift that cannot be read ends the command before any event is touched.
  if (!shift) {
    dialogs().warning(this, why + "\n\nNothing was changed.", "Caution!");
    return;
  }
  std::vector<int> chosen;
  switch (dialog.scope()) {
    case ShiftTimesDialog::Scope::All:
      // All events are the same as those from the first one, index 0.
      chosen = editing_.eventsFrom(0);
      break;
    case ShiftTimesDialog::Scope::Selected:
      chosen = selected;
      break;
    case ShiftTimesDialog::Scope::FromCurrent:
      chosen = editing_.eventsFrom(document_.eventSelection());
      break;
  }
  retimed(editing_.shiftTimes(chosen, *shift, dialog.which()));
}

void TForm1::SyncTwoPoints1Click() {
  const int count = document_.eventCount();
  // Two separate events are needed as fixed points, so a shorter script is turned away before the
  // dialog opens.
  if (count < 2) {
    dialogs().warning(this, "Synchronizing needs two events.", "Caution!");
    return;
  }
  SyncTwoPointsDialog dialog(this, count);
  const std::vector<int> selected = ListBox3->selectedRows();
  if (selected.size() >= 2) {
    // The dialog counts events from 1 and the list from 0: row 4 is shown as event 5, and the call
    // at the end subtracts 1 again.
    dialog.firstEvent->setValue(selected.front() + 1);
    dialog.secondEvent->setValue(selected.back() + 1);
  }
  // Each time starts as the event's own start.
  const auto showStart = [this](QSpinBox* event, QLineEdit* time) {
    // An event whose start cannot be read leaves the time field empty.
    const std::optional<int> start = editing_.startOf(event->value() - 1);
    time->setText(start ? QString::fromStdString(timeCodeOf(*start)) : QString());
  };
  // The fields are filled by hand once, because the connections below react only to later changes
  // of the event numbers.
  showStart(dialog.firstEvent, dialog.firstTime);
  showStart(dialog.secondEvent, dialog.secondTime);
  // Changing the event number replaces a time already typed in its field. Capturing by reference
  // works because the signal arrives while showModal runs inside this function.
  connect(dialog.firstEvent, &QSpinBox::valueChanged, &dialog,
          [&] { showStart(dialog.firstEvent, dialog.firstTime); });
  connect(dialog.secondEvent, &QSpinBox::valueChanged, &dialog,
          [&] { showStart(dialog.secondEvent, dialog.secondTime); });
  if (dialogs().showModal(&dialog) != QDialog::Accepted) return;

  const std::optional<long long> time1 = parseSignedTime(dialog.firstTime->text().toStdString());
  const std::optional<long long> time2 = parseSignedTime(dialog.secondTime->text().toStdString());
  // Both times must be readable; one alone changes nothing.
  if (!time1 || !time2) {
    dialogs().warning(this,
                      "Type both times as H:MM:SS.cc, such as 0:01:02.50.\n\nNothing was changed.",
                      "Caution!");
    return;
  }
  retimed(editing_.syncTwoPoints(dialog.firstEvent->value() - 1, *time1,
                                 dialog.secondEvent->value() - 1, *time2));
}

void TForm1::ChangeFrameRate1Click() {
  const int count = document_.eventCount();
  if (count == 0) return;
  ChangeFrameRateDialog dialog(this);
  if (dialogs().showModal(&dialog) != QDialog::Accepted) return;
  // Read from the text and not from the list index, as the user may type a rate.
  const std::optional<double> from = parseFrameRate(dialog.from->currentText().toStdString());
  const std::optional<double> to = parseFrameRate(dialog.to->currentText().toStdString());
  // The message quotes the rate that failed: with 25 and "abc" it names "abc", and if neither can
  // be read it names the first.
  if (!from || !to) {
    dialogs().warning(this,
                      QString("\"%1\" is no frame rate; type one such as 23.976 or 25.\n\n"
                              "Nothing was changed.")
                          .arg(from ? dialog.to->currentText() : dialog.from->currentText()),
                      "Caution!");
    return;
  }
  retimed(editing_.changeFrameRate(*from, *to));
}
