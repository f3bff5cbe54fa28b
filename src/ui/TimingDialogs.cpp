/*
 * Builds three modal forms out of small helpers that name, group and lay out the widgets, and
 * turns the state of those widgets into values. Each constructor makes its controls first, sets
 * the defaults, and then hands them to layouts, which pass them on to the group boxes or the
 * dialog as their Qt parent. Ok closes a dialog whatever was typed: a text is parsed only when
 * shift() is called, which answers with a reason if it can't be read. The two other dialogs parse
 * nothing and leave their public widgets for the caller to read.
 */
#include "TimingDialogs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace corvilen {

namespace {

// The group, not the parent, decides which buttons exclude each other. While a constructor runs,
// its radio buttons share the dialog as parent, so without groups checking "Forward" would clear
// "By a time:".
QRadioButton* radio(QWidget* parent, const char* name, const QString& text, QButtonGroup* group) {
  auto* button = new QRadioButton(text, parent);
  button->setObjectName(name);
  group->addButton(button);
  return button;
}

// Adding a row to the layout also moves it from the dialog into the group box, which owns it from
// then on. The rows appear in the order of the list.
QGroupBox* box(QWidget* parent, const QString& title, std::initializer_list<QWidget*> rows) {
  auto* group = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(group);
  for (QWidget* row : rows) layout->addWidget(row);
  return group;
}

// Both buttons only close the dialog, with the result Accepted or Rejected; no text is checked
// here.
QDialogButtonBox* okCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

QLineEdit* timeEdit(QWidget* parent, const char* name, const QString& text) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(name);
  edit->setPlaceholderText("H:MM:SS.cc");
  return edit;
}

}  // namespace

// The box must be editable before the initial text is set: an editable box takes any text, a fixed
// one only a text from its list. As a rate can be typed, read currentText(), not the index.
QComboBox* frameRateBox(QWidget* parent, const char* objectName, const QString& initial) {
  auto* rates = new QComboBox(parent);
  rates->setObjectName(objectName);
  rates->setEditable(true);
  rates->addItems({"23.976", "24", "25", "29.97", "30"});
  rates->setCurrentText(initial);
  return rates;
}

ShiftTimesDialog::ShiftTimesDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("ShiftTimesDialog");
  setWindowTitle("Shift times");
  auto* amount = new QButtonGroup(this);
  byTime = radio(this, "ShiftByTime", "By a time:", amount);
  time = timeEdit(this, "ShiftTime", "0:00:00.00");
  byFrames = radio(this, "ShiftByFrames", "By frames:", amount);
  frames = new QSpinBox(this);
  frames->setObjectName("ShiftFrames");
  // No negative count can be entered; the direction buttons alone give a frame shift its sign.
  frames->setRange(0, 1000000);
  frameRate = frameRateBox(this, "ShiftFrameRate", "25");
  byTime->setChecked(true);

  auto* direction = new QButtonGroup(this);
  forward = radio(this, "ShiftForward", "Forward (later)", direction);
  back = radio(this, "ShiftBack", "Back (earlier)", direction);
  forward->setChecked(true);

  auto* scope = new QButtonGroup(this);
  allEvents = radio(this, "ShiftAllEvents", "All events", scope);
  selectedEvents = radio(this, "ShiftSelectedEvents", "Selected events", scope);
  fromCurrent = radio(this, "ShiftFromCurrent", "From the current event onward", scope);
  allEvents->setChecked(true);

  auto* times = new QButtonGroup(this);
  startAndEnd = radio(this, "ShiftStartAndEnd", "Start and end", times);
  startOnly = radio(this, "ShiftStartOnly", "Start only", times);
  endOnly = radio(this, "ShiftEndOnly", "End only", times);
  startAndEnd->setChecked(true);

  auto* amountBox = new QGroupBox("Shift", this);
  auto* amountLayout = new QFormLayout(amountBox);
  amountLayout->addRow(byTime, time);
  auto* frameRow = new QHBoxLayout;
  frameRow->addWidget(frames);
  frameRow->addWidget(new QLabel("at", this));
  frameRow->addWidget(frameRate);
  frameRow->addWidget(new QLabel("frames a second", this));
  amountLayout->addRow(byFrames, frameRow);
  // Only the fields of the chosen way of shifting can be used. Listening to byTime is enough,
  // because the two buttons exclude each other and so one changes whenever the other does.
  auto syncEnabled = [this] {
    time->setEnabled(byTime->isChecked());
    frames->setEnabled(byFrames->isChecked());
    frameRate->setEnabled(byFrames->isChecked());
  };
  connect(byTime, &QRadioButton::toggled, this, syncEnabled);
  // byTime was checked before the connection was made, so the first state has to be set by hand.
  syncEnabled();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(amountBox);
  layout->addWidget(box(this, "Direction", {forward, back}));
  layout->addWidget(box(this, "Events", {allEvents, selectedEvents, fromCurrent}));
  layout->addWidget(box(this, "Times", {startAndEnd, startOnly, endOnly}));
  layout->addWidget(okCancel(this));
}

// Both ways end in an unsigned or signed count of centiseconds, to which the direction is applied
// last. On failure *why is written, so why must point to a string; on success it is left alone.
std::optional<long long> ShiftTimesDialog::shift(QString* why) const {
  long long centiseconds = 0;
  if (byTime->isChecked()) {
    const std::optional<long long> typed = parseSignedTime(time->text().toStdString());
    if (!typed) {
      *why = QString("\"%1\" is no time; type it as H:MM:SS.cc, such as 0:00:01.50.")
                 .arg(time->text());
      return std::nullopt;
    }
    centiseconds = *typed;
  } else {
    const std::optional<double> rate = parseFrameRate(frameRate->currentText().toStdString());
    if (!rate) {
      *why = QString("\"%1\" is no frame rate; type one such as 23.976 or 25.")
                 .arg(frameRate->currentText());
      return std::nullopt;
    }
    // shiftByFrames gives a function from old time to new time; applied to time 0 it yields the
    // shift itself. 50 frames at 25 a second are two seconds, so 200.
    centiseconds = shiftByFrames(frames->value(), *rate)(0);
  }
  // Back negates the amount, including one typed with a sign: 150 becomes -150, and -150 becomes
  // 150.
  return back->isChecked() ? -centiseconds : centiseconds;
}

// The buttons exclude each other and one is checked from the start, so what is left after two
// tests is "All events".
ShiftTimesDialog::Scope ShiftTimesDialog::scope() const {
  if (selectedEvents->isChecked()) return Scope::Selected;
  if (fromCurrent->isChecked()) return Scope::FromCurrent;
  return Scope::All;
}

TimesToMove ShiftTimesDialog::which() const {
  if (startOnly->isChecked()) return TimesToMove::StartOnly;
  if (endOnly->isChecked()) return TimesToMove::EndOnly;
  return TimesToMove::StartAndEnd;
}

SyncTwoPointsDialog::SyncTwoPointsDialog(QWidget* parent, int eventCount) : QDialog(parent) {
  setObjectName("SyncTwoPointsDialog");
  setWindowTitle("Synchronize by two events");
  auto spin = [&](const char* name, int value) {
    auto* events = new QSpinBox(this);
    events->setObjectName(name);
    // The range comes before the value, since a new QSpinBox ends at 99 and would cut a larger
    // event number. An event count of 0 still gives the valid range 1 to 1.
    events->setRange(1, std::max(eventCount, 1));
    events->setValue(value);
    return events;
  };
  firstEvent = spin("SyncFirstEvent", 1);
  // The boxes start at the first and the last event, the widest pair of points; for 300 events
  // that is 1 and 300.
  secondEvent = spin("SyncSecondEvent", std::max(eventCount, 1));
  firstTime = timeEdit(this, "SyncFirstTime", QString());
  secondTime = timeEdit(this, "SyncSecondTime", QString());
  auto* form = new QFormLayout;
  form->addRow(
      new QLabel("Give the time each of two events should start at; every time\n"
                 "then moves along the line through those two points.",
                 this));
  form->addRow("First event:", firstEvent);
  form->addRow("should start at:", firstTime);
  form->addRow("Second event:", secondEvent);
  form->addRow("should start at:", secondTime);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(okCancel(this));
}

ChangeFrameRateDialog::ChangeFrameRateDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("ChangeFrameRateDialog");
  setWindowTitle("Change frame rate");
  // The order of the two rates matters to the reader of this dialog: from is the rate the times
  // were made at, to the one they are moved to.
  from = frameRateBox(this, "FrameRateFrom", "23.976");
  to = frameRateBox(this, "FrameRateTo", "25");
  auto* form = new QFormLayout;
  form->addRow("The times were made at:", from);
  form->addRow("Move them to the same frames at:", to);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(okCancel(this));
}

}  // namespace corvilen
