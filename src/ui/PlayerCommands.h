// The player's commands of the Video menu: play and pause, play the current
// event, one frame or a second forward and back, and the start or end time
// of the current event taken from the frame on screen.
#pragma once

#include <functional>

#include "TypedTime.h"

class QAction;

namespace corvilen {

class PreviewLink;

class PlayerCommands {
 public:
  // What the player's commands need of the main window.
  struct Host {
    QAction& previewEntry;  // View, "Preview"
    std::function<PreviewLink&()> preview;
    std::function<bool()> locked;  // the lock flag is set
    // Sets the current event's start or end time as the user would.
    std::function<bool(bool startTime, const TypedTime& typed)> putTime;
  };
  explicit PlayerCommands(Host host) : host_(std::move(host)) {}

  void PlayPause1Click();
  void PlayEvent1Click();
  void FrameForward1Click();
  void FrameBack1Click();
  void SeekForward1Click();
  void SeekBack1Click();
  void SetStartFromVideo1Click();
  void SetEndFromVideo1Click();

 private:
  Host host_;
};

}  // namespace corvilen
