/*
 * Shows two dialogs whose contents follow the input while it is edited. In the post-process dialog
 * a change of a rule or of the scope starts a short timer, which calls the caller's proposal
 * function and rebuilds the list of changes; the ticks in that list then decide what
 * tickedChanges() hands back. The proposed changes and the rows share their index, which ties the
 * two together. The transcript dialog counts subtitles as the text is typed and allows replacing
 * only while its stretch differs from the one it was filled with. Neither dialog touches the
 * script.
 */
#include "TimingToolDialogs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <algorithm>

#include "Retiming.h"
#include "TimeCode.h"
#include "Transcript.h"

namespace corvilen {
namespace {

// The range is set before the value because a new QSpinBox ends at 99: a lead-out of 120 would be
// cut to 99. A value above high is cut to high.
QSpinBox* spin(QWidget* parent, const char* name, int value, int high, const QString& suffix) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  box->setRange(0, high);
  box->setValue(value);
  box->setSuffix(suffix);
  box->setMinimumWidth(110);
  box->setMaximumWidth(140);
  return box;
}

QString timeText(int centiseconds) { return QString::fromStdString(timeCodeOf(centiseconds)); }

// The order has to match both the header labels and the texts of each row in propose(). The last
// name is no column but their number, 6.
enum ChangeColumn { kEvent, kOldStart, kOldEnd, kNewStart, kNewEnd, kReason, kChangeColumns };

// The tree shows at most this many rows; the others are applied or left
// with the ticked ones as a whole (the summary says so).
constexpr std::size_t kMostRows = 20000;

}  // namespace

// minDuration_ keeps the one rule that has no control here, so that rules() can return it
// unchanged with the edited ones.
PostProcessDialog::PostProcessDialog(QWidget* parent, const PostProcessRules& rules,
                                     bool hasSelection, const QString& marksNote, Proposal proposal)
    : QDialog(parent), propose_(std::move(proposal)), minDuration_(rules.minDuration) {
  setObjectName("PostProcessDialog");
  setWindowTitle("Post-process timing");

  auto* scope = new QButtonGroup(this);
  allEvents = new QRadioButton("All events", this);
  allEvents->setObjectName("PostProcessAllEvents");
  selectedEvents = new QRadioButton("Selected events", this);
  selectedEvents->setObjectName("PostProcessSelectedEvents");
  scope->addButton(allEvents);
  scope->addButton(selectedEvents);
  // Without a selection the button is disabled and "All events" is checked below; selectedOnly()
  // then stays false.
  selectedEvents->setEnabled(hasSelection);
  (hasSelection ? selectedEvents : allEvents)->setChecked(true);

  leadIn = spin(this, "PostProcessLeadIn", static_cast<int>(rules.leadInMs), 10000, " ms");
  leadOut = spin(this, "PostProcessLeadOut", static_cast<int>(rules.leadOutMs), 10000, " ms");
  closeGaps = spin(this, "PostProcessCloseGaps", rules.closeGapFrames, 1000, " frames");
  minGap = spin(this, "PostProcessMinGap", rules.minGapFrames, 1000, " frames");
  snap = spin(this, "PostProcessSnap", rules.snapFrames, 1000, " frames");

  auto* form = new QFormLayout;
  form->addRow("Lead-in:", leadIn);
  form->addRow("Lead-out:", leadOut);
  form->addRow("Close gaps shorter than:", closeGaps);
  form->addRow("Minimum gap:", minGap);
  form->addRow("Snap to a shot change within:", snap);
  marks = new QLabel(marksNote, this);
  marks->setObjectName("PostProcessMarks");
  marks->setWordWrap(true);

  auto* rulesBox = new QGroupBox("Rules", this);
  auto* rulesLayout = new QVBoxLayout(rulesBox);
  rulesLayout->addLayout(form);
  rulesLayout->addWidget(marks);
  auto* scopeBox = new QGroupBox("Events", this);
  auto* scopeLayout = new QVBoxLayout(scopeBox);
  scopeLayout->addWidget(allEvents);
  scopeLayout->addWidget(selectedEvents);
  scopeLayout->addStretch();

  changes = new QTreeWidget(this);
  changes->setObjectName("PostProcessChanges");
  changes->setColumnCount(kChangeColumns);
  changes->setHeaderLabels({"Event", "Start", "End", "New start", "New end", "Reason"});
  changes->setRootIsDecorated(false);
  changes->setUniformRowHeights(true);
  changes->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  changes->header()->setStretchLastSection(true);
  summary = new QLabel(this);
  summary->setObjectName("PostProcessSummary");

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  // The accept role makes this button emit accepted(), just as an Ok button would.
  applyButton = buttons->addButton("Apply", QDialogButtonBox::AcceptRole);
  applyButton->setObjectName("PostProcessApply");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* top = new QHBoxLayout;
  top->addWidget(rulesBox, 1);
  top->addWidget(scopeBox);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(
      new QLabel("What would change (untick a row to leave its event as it is):", this));
  layout->addWidget(changes, 1);
  layout->addWidget(summary);
  layout->addWidget(buttons);
  resize(720, 560);

  // The list follows the rules a moment after they change, so that typing a
  // number works it out once.
  again_ = new QTimer(this);
  // Each start() of a running timer begins the 150 ms anew, so typing 1, 2, 0 quickly leads to one
  // proposal, for 120.
  again_->setSingleShot(true);
  again_->setInterval(150);
  connect(again_, &QTimer::timeout, this, &PostProcessDialog::propose);
  // The overload without arguments is chosen on purpose: start(int) would take the box's new value
  // as the interval.
  for (QSpinBox* box : {leadIn, leadOut, closeGaps, minGap, snap})
    connect(box, &QSpinBox::valueChanged, again_, qOverload<>(&QTimer::start));
  // A switch of scope toggles two buttons and so signals twice; the timer turns that into one
  // proposal.
  connect(scope, &QButtonGroup::buttonToggled, again_, qOverload<>(&QTimer::start));
  // Runs when a row is ticked or unticked, so Apply can't be pressed once no change is left to
  // apply.
  connect(changes, &QTreeWidget::itemChanged, this,
          [this] { applyButton->setEnabled(!tickedChanges().empty()); });
  // The first list is made at once, without the timer. This has to come last, as propose() uses
  // the timer, the tree, the summary and the Apply button.
  propose();
}

// Reads the boxes afresh on every call, so a proposal gets the values shown at that moment.
PostProcessRules PostProcessDialog::rules() const {
  PostProcessRules r;
  r.leadInMs = leadIn->value();
  r.leadOutMs = leadOut->value();
  r.closeGapFrames = closeGaps->value();
  r.minGapFrames = minGap->value();
  r.snapFrames = snap->value();
  r.minDuration = minDuration_;
  return r;
}

// Replaces the proposed changes and all rows together. Every new row starts ticked, so earlier
// unticking is lost when a rule changes.
void PostProcessDialog::propose() {
  // A run still waiting would only make the same list again.
  again_->stop();
  proposed_ = propose_(rules(), selectedOnly());
  // From here until the rows are rebuilt the old rows don't belong to the new proposed_. Blocking
  // the tree's signals keeps the itemChanged handler from comparing the two; the button is set at
  // the end instead.
  const QSignalBlocker quiet(changes);
  changes->clear();
  QList<QTreeWidgetItem*> rows;
  const std::size_t shown = std::min(proposed_.size(), kMostRows);
  rows.reserve(static_cast<qsizetype>(shown));
  for (std::size_t i = 0; i < shown; ++i) {
    const TimingChange& change = proposed_[i];
    // Events are counted from 0 in the code and from 1 on screen, so event 0 shows as 1. The row
    // has no parent yet; the tree takes ownership when all rows are added in one go, which is
    // cheaper than one by one.
    auto* row = new QTreeWidgetItem(
        QStringList{QString::number(change.event + 1), timeText(change.oldStart),
                    timeText(change.oldEnd), timeText(change.newStart), timeText(change.newEnd),
                    QString::fromStdString(timingReasonText(change.reasons))});
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(kEvent, Qt::Checked);
    rows << row;
  }
  changes->addTopLevelItems(rows);
  QString text = proposed_.empty()       ? QString("Nothing would change.")
                 : proposed_.size() == 1 ? QString("1 event would change.")
                                         : QString("%1 events would change.").arg(proposed_.size());
  // With 25000 changes the tree holds 20000 rows and this sentence tells about the other 5000.
  if (proposed_.size() > shown)
    text += QString(" The first %1 are listed; the others are applied with them.").arg(shown);
  summary->setText(text);
  applyButton->setEnabled(!proposed_.empty());
}

// Row i stands for proposed_[i], which holds only while the tree keeps the order it was filled in;
// sorting it would tie ticks to the wrong changes.
std::vector<TimingChange> PostProcessDialog::tickedChanges() const {
  std::vector<TimingChange> ticked;
  for (std::size_t i = 0; i < proposed_.size(); ++i) {
    // A change beyond the last row has no tick to read and is always included. With 20001 changes
    // and every row unticked, one is still returned.
    if (i < static_cast<std::size_t>(changes->topLevelItemCount()) &&
        changes->topLevelItem(static_cast<int>(i))->checkState(kEvent) != Qt::Checked)
      continue;
    ticked.push_back(proposed_[i]);
  }
  return ticked;
}

// --- TranscriptDialog -------------------------------------------------------------

TranscriptDialog::TranscriptDialog(QWidget* parent, long long lengthMs, const QString& speechNote)
    : QDialog(parent) {
  setObjectName("TranscriptDialog");
  setWindowTitle("Time a transcript");
  text = new QPlainTextEdit(this);
  text->setObjectName("TranscriptText");
  text->setPlaceholderText(
      "Paste the text here: one subtitle a line, or, with blank lines between them, one a "
      "block.");
  // The default texts are kept as they were filled in, for stretchChosen() to compare with.
  wholeFrom_ = timeText(0);
  // The length is rounded up to whole centiseconds so that the end of the media isn't cut off:
  // 61234 ms gives 6124, not 6123. The clamp keeps it between 0 and the last time that can be
  // written. A length of 0 makes both fields equal, which stretch() refuses until a later end is
  // typed.
  wholeTo_ =
      timeText(static_cast<int>(std::clamp<long long>((lengthMs + 9) / 10, 0, kLastCentisecond)));
  from = new QLineEdit(wholeFrom_, this);
  from->setObjectName("TranscriptFrom");
  from->setPlaceholderText("H:MM:SS.cc");
  to = new QLineEdit(wholeTo_, this);
  to->setObjectName("TranscriptTo");
  to->setPlaceholderText("H:MM:SS.cc");
  replaceInside = new QCheckBox("Replace the events inside this stretch", this);
  replaceInside->setObjectName("TranscriptReplaceInside");
  replaceInside->setEnabled(false);
  speech = new QLabel(speechNote, this);
  speech->setObjectName("TranscriptSpeech");
  speech->setWordWrap(true);
  count = new QLabel("No subtitles yet.", this);
  count->setObjectName("TranscriptCount");

  // Existing events are replaced only inside a stretch the user chose.
  const auto follow = [this] {
    // Going back to the whole stretch also clears the tick, so it doesn't return by itself when
    // the stretch is changed again.
    const bool chosen = stretchChosen();
    replaceInside->setEnabled(chosen);
    if (!chosen) replaceInside->setChecked(false);
  };
  connect(from, &QLineEdit::textChanged, this, follow);
  connect(to, &QLineEdit::textChanged, this, follow);
  // The count comes from the same function that splits the text for timing, so it shows how many
  // subtitles will be made.
  connect(text, &QPlainTextEdit::textChanged, this, [this] {
    const qsizetype n = transcriptSubtitles(text->toPlainText()).size();
    count->setText(n == 0   ? QString("No subtitles yet.")
                   : n == 1 ? QString("1 subtitle.")
                            : QString("%1 subtitles.").arg(n));
  });

  auto* stretchRow = new QHBoxLayout;
  stretchRow->addWidget(new QLabel("From:", this));
  stretchRow->addWidget(from);
  stretchRow->addWidget(new QLabel("to:", this));
  stretchRow->addWidget(to);
  stretchRow->addStretch();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // The standard Ok button is kept for its role and only gets another label.
  buttons->button(QDialogButtonBox::Ok)->setText("Time");
  buttons->button(QDialogButtonBox::Ok)->setObjectName("TranscriptTime");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text, 1);
  layout->addWidget(count);
  layout->addLayout(stretchRow);
  layout->addWidget(replaceInside);
  layout->addWidget(speech);
  layout->addWidget(buttons);
  resize(560, 480);
}

// Compares the texts with those the constructor filled in; spaces around them don't count as a
// change.
bool TranscriptDialog::stretchChosen() const {
  return from->text().trimmed() != wholeFrom_ || to->text().trimmed() != wholeTo_;
}

// Works in centiseconds and returns milliseconds: 0:01:02.50 is 6250 and comes back as 62500. *why
// is written only on failure and must point to a string.
std::optional<std::pair<long long, long long>> TranscriptDialog::stretch(QString* why) const {
  const std::optional<long long> a = parseSignedTime(from->text().toStdString());
  const std::optional<long long> b = parseSignedTime(to->text().toStdString());
  // The parser accepts a sign, so times before 0 have to be refused here.
  if (!a || !b || *a < 0 || *b < 0) {
    *why = "Type the stretch as two times H:MM:SS.cc, such as 0:01:02.50.";
    return std::nullopt;
  }
  // Equal times are refused too, as the subtitles need some length to be spread over.
  if (*b <= *a) {
    *why = "The stretch must end after it starts.";
    return std::nullopt;
  }
  return std::make_pair(*a * 10, *b * 10);
}

}  // namespace corvilen
