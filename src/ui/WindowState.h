// What the main window keeps beside the document: the design's shared state
// (scratch buffer, current attribute codes, lock flag) and the bookkeeping of
// its handlers. The window holds it as a private part of itself.
#pragma once

#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FileFingerprint.h"

class QAction;
class QLineEdit;
class TForm2;

namespace corvilen {

class TComboBox;

// The current attribute codes, as event selection and the selectors set them.
struct AttributeCodes {
  std::string PositionCode;
  std::string ColorCode;
  std::string SizeCode;
  std::string EmphasisCode;
  std::string FontCode;
};

struct WindowState : AttributeCodes {
  std::string Edit2 = "Puffer f\xFCr Memo1";  // scratch buffer of the text transfer
  int LockFlag = 0;

  // Scripts of at least this many bytes are read, written and checked on a
  // worker thread while the window goes on painting; once that has taken
  // progressDelay, the status bar shows how far it has come.
  std::uint64_t backgroundBytes = 1 << 20;
  std::chrono::milliseconds progressDelay{500};
  // True while inBackground waits; handlers that events start meanwhile do
  // not run.
  bool busy_ = false;
  int handlerDepth_ = 0;
  bool shownOnce_ = false;

  // False while the editor does not show the current event's text, so that
  // nothing from it is written over that text.
  bool editorHoldsEventText_ = true;
  // True while event selection shows the current event's look in the
  // controls, whose handlers then write that event alone.
  bool loadingLook_ = false;
  // The combo box whose pick runs ComboBox1Click, for the step's name.
  TComboBox* pickedBox_ = nullptr;
  // What event selection has loaded from the current event so far; a step or
  // a pick from a part not loaded would write another event's values.
  struct LoadedParts {
    bool startTime = false;
    bool endTime = false;
    bool attributes = false;
    bool type = false;
  } loaded_;
  // Combo boxes whose field held a code they do not know when the event was
  // loaded: they show no item and leave the field alone until picked.
  std::array<bool, 5> unknownCode_{};

  // The inline field over the time digits, and which time it types.
  QLineEdit* timeField_ = nullptr;
  bool timeFieldStart_ = true;

  // Set while the list of copies restores one: its Open asks nothing more.
  bool restoreWithoutAsking_ = false;
  QString lastRecoveryProblem_;  // the status bar said it already
  // The fingerprint for which the status bar said that another program
  // changed the script.
  std::optional<FileFingerprint> changeNoticedFor_;

  struct KeyBinding {
    QAction* key;
    QAction* entry;  // the menu entry the keys belong to; null for a key-only command
    bool locked;
  };
  std::vector<KeyBinding> keys_;
  // Locked entries that no locked menu or control covers.
  std::vector<QAction*> lockedEntries_;

  TForm2* aboutWindow_ = nullptr;
};

}  // namespace corvilen
