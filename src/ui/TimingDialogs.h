// The dialogs of the batch timing commands: Shift times, Synchronize by two
// events and Change frame rate. They only collect what the user chose; the
// commands (TimingCommands.cpp) read them and change the script.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <optional>

#include "Retiming.h"

namespace corvilen {

// A frame-rate box: 23.976, 24, 25, 29.97, 30, or typed.
QComboBox* frameRateBox(QWidget* parent, const char* objectName, const QString& initial);

class ShiftTimesDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ShiftTimesDialog(QWidget* parent);

  enum class Scope { All, Selected, FromCurrent };
  // The signed shift in centiseconds; nullopt with the reason when what was
  // typed is no time or no frame rate.
  std::optional<long long> shift(QString* why) const;
  Scope scope() const;
  TimesToMove which() const;

  QRadioButton* byTime;
  QLineEdit* time;  // H:MM:SS.cc, a sign allowed
  QRadioButton* byFrames;
  QSpinBox* frames;
  QComboBox* frameRate;
  QRadioButton* forward;
  QRadioButton* back;
  QRadioButton* allEvents;
  QRadioButton* selectedEvents;
  QRadioButton* fromCurrent;
  QRadioButton* startAndEnd;
  QRadioButton* startOnly;
  QRadioButton* endOnly;
};

class SyncTwoPointsDialog : public QDialog {
  Q_OBJECT
 public:
  SyncTwoPointsDialog(QWidget* parent, int eventCount);

  QSpinBox* firstEvent;  // 1-based
  QLineEdit* firstTime;
  QSpinBox* secondEvent;
  QLineEdit* secondTime;
};

class ChangeFrameRateDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ChangeFrameRateDialog(QWidget* parent);

  QComboBox* from;
  QComboBox* to;
};

}  // namespace corvilen
