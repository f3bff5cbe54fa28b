// A moment of the open script as what libass is to draw: the events on
// screen at that time as ASS lines, for the picture thread to draw over a
// checkerboard, black or a frame of the video. While it draws, it keeps the
// start and end of every event and what finds those on screen at a moment
// (ScreenTimes, 16 bytes an event) and nothing else per event: the events
// drawn at the moment last drawn and their ASS form are kept for that moment
// only, and follow the changes the owner reports (as the list's rows do), so
// that a keystroke, an undo or a look at another moment costs the events it
// touches, not the script.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "AssRenderer.h"
#include "FrameWorker.h"
#include "ScreenTimes.h"
#include "ScriptSource.h"

namespace corvilen::preview {

struct EventTimes {
  long long start = -1;  // milliseconds; -1 when the line has no readable times
  long long end = -1;
};

class PreviewScene {
 public:
  PreviewScene();
  ~PreviewScene();

  void setSource(const ScriptSource* source);
  const ScriptSource* source() const { return source_; }

  // What changed in the script since the last call, by event index.
  void reset();
  // Holds nothing and draws nothing until reset(): the owner takes a new
  // script on a later turn.
  void clear();
  // reset() in slices, so that reading a huge script's times never holds the
  // window's thread for long: startReading() takes the script and draws
  // nothing yet; each readMoreTimes reads on for about the time given and
  // says whether every event's times are read (the scene is then as after
  // reset()). Changes, insertions and removals meanwhile are followed.
  void startReading();
  bool readMoreTimes(std::chrono::microseconds budget);
  bool reading() const { return kept_ && (timesRead_ < count_ || !indexed_); }
  void eventsChanged(int first, int last);
  void eventsInserted(int first, int count);
  void eventsRemoved(int first, int count);

  EventTimes times(int index) const;
  int eventCount() const { return count_; }
  // The latest end among the events (milliseconds, -1 for none); only while
  // the times are kept and read.
  long long latestEnd();
  // Whether the start and end of every event are kept (the default). A
  // scene that draws nothing keeps none: it reads an event's times from its
  // line when asked, and a script that opens costs it no pass over every
  // event. Kept again, they are read in slices (readMoreTimes), as a new
  // script's are.
  void setTimesKept(bool kept);
  bool timesKept() const { return kept_; }
  // Indexes of the first kMostDrawn events on screen at that time, in script
  // order (valid until the next call or change), and how many are on screen
  // in all.
  const std::vector<int>& eventsAt(long long milliseconds);
  int onScreenAt(long long milliseconds);

  // At most this many events are drawn at one moment: the first in the
  // script, and the current event among them when it is on screen. A
  // screen holds far fewer lines; a script with thousands of events at
  // one moment would otherwise cost libass memory and time for each.
  static constexpr int kMostDrawn = 128;

  // A moment of the event at which its text is on screen (-1 for none).
  long long showingMoment(int index) const;

  // The play area: 640 by the script's PlayResY.
  QSize playResolution() const;
  // The picture's shape: the video as shown (sample aspect ratio applied)
  // when there is one, else the play area.
  QSize pictureSize() const;

  // What libass draws at that time: the header and the events on screen
  // (at most kMostDrawn of them).
  std::shared_ptr<const Subtitles> subtitlesAt(long long milliseconds);

  // The video under the subtitles: its sizes as stored and as shown (empty
  // without a video).
  void setVideo(QSize storage, QSize display);
  bool hasVideo() const { return !videoStorage_.isEmpty(); }

 private:
  static bool onScreen(KeptTimes times, long long milliseconds) {
    return ScreenTimes::onScreen(times, milliseconds);
  }
  void readTimes(int index);
  KeptTimes lineTimes(int index) const;
  void forgetMoment();
  // Moves the kept indexes at or after first by delta.
  void shiftMoment(int first, int delta);
  void insertWhileReading(int first, int count);
  void removeWhileReading(int first, int count);
  // Puts a changed event in or out of the events drawn at the moment kept.
  void placeInMoment(int index);
  // After changes: the count at the moment kept, and the events drawn
  // topped up to kMostDrawn from after the last one.
  void completeMoment();
  const std::shared_ptr<const std::string>& header();
  std::shared_ptr<const AssEvent> exported(int index);

  const ScriptSource* source_ = nullptr;
  int count_ = 0;  // the source's events as last reported
  bool kept_ = true;
  ScreenTimes times_;      // one per event while kept_, else empty
  int timesRead_ = 0;      // times_ holds the times of the events before
  bool indexed_ = true;    // and the look over them is made
  bool indexing_ = false;  // being made, in steps
  // The first kMostDrawn events on screen at shownAt_ (in script order; only
  // while kept_), how many are on screen then, and the ASS form of the
  // events drawn then, by index.
  static constexpr long long kNoMoment = -1;
  long long shownAt_ = kNoMoment;
  std::vector<int> shown_;
  int onScreen_ = 0;
  std::unordered_map<int, std::shared_ptr<const AssEvent>> exported_;
  // Reads the header's play area only; the picture thread draws.
  AssRenderer renderer_;
  std::shared_ptr<const std::string> header_;  // as ASS; null until asked for after a reset
  ExportContext context_;                      // read from the header with it
  QSize videoStorage_;
  QSize videoDisplay_;
};

}  // namespace corvilen::preview
