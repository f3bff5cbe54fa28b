// The dialogs of Timing, "Post-process timing..." and "Time a transcript...".
// They collect what the user chose and show what would change; the commands
// (TimingToolCommands.cpp) make the change.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <optional>
#include <vector>

#include "PostProcess.h"

namespace corvilen {

// The rules, the events they apply to and every change they would make,
// each a row that can be unticked. The list follows the rules as they are
// changed.
class PostProcessDialog : public QDialog {
  Q_OBJECT
 public:
  // propose gives the changes for the rules and whether only the selected
  // events are meant.
  using Proposal = std::function<std::vector<TimingChange>(const PostProcessRules&, bool selected)>;
  PostProcessDialog(QWidget* parent, const PostProcessRules& rules, bool hasSelection,
                    const QString& marksNote, Proposal proposal);

  PostProcessRules rules() const;
  bool selectedOnly() const { return selectedEvents->isChecked(); }
  // The changes of the ticked rows, as proposed for the rules shown.
  std::vector<TimingChange> tickedChanges() const;
  // The list made again for the rules shown (the dialog does it shortly
  // after every change of a rule).
  void propose();

  QRadioButton* allEvents;
  QRadioButton* selectedEvents;
  QSpinBox* leadIn;     // ms
  QSpinBox* leadOut;    // ms
  QSpinBox* closeGaps;  // frames
  QSpinBox* minGap;     // frames
  QSpinBox* snap;       // frames
  QLabel* marks;
  QTreeWidget* changes;
  QLabel* summary;
  QPushButton* applyButton;

 private:
  Proposal propose_;
  std::vector<TimingChange> proposed_;
  QTimer* again_;
  int minDuration_;
};

// The text, one subtitle per line or per block, and the stretch of the media
// it is spread over.
class TranscriptDialog : public QDialog {
  Q_OBJECT
 public:
  // The whole media (or script) by default: from 0 to lengthMs.
  TranscriptDialog(QWidget* parent, long long lengthMs, const QString& speechNote);

  // The stretch as typed; nullopt with the reason when it is no stretch.
  std::optional<std::pair<long long, long long>> stretch(QString* why) const;
  // True when the user changed the stretch from the whole.
  bool stretchChosen() const;

  QPlainTextEdit* text;
  QLineEdit* from;  // H:MM:SS.cc
  QLineEdit* to;
  QCheckBox* replaceInside;
  QLabel* speech;
  QLabel* count;

 private:
  QString wholeFrom_;
  QString wholeTo_;
};

}  // namespace corvilen
