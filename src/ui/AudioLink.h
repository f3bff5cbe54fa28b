// Ties the audio timing panel to the main window: the dock it sits in, the
// media the preview opened, the current event's times and its neighbours'
// after every handler, and the settings it keeps (whether the panel and the
// spectrogram were shown, and the frequency scale). The shot changes the
// panel finds are drawn on the preview's slider too.
#pragma once

#include <QDockWidget>
#include <QMainWindow>
#include <QObject>
#include <functional>

#include "AudioPanel.h"

namespace corvilen {

class PreviewLink;
class ScriptDocument;

class AudioLink : public QObject {
  Q_OBJECT
 public:
  // What the panel needs of the main window.
  struct Host {
    QMainWindow& window;  // holds the dock; its size
    const ScriptDocument& document;
    PreviewLink& preview;  // its player: the playhead and the key frames
    QAction* entry;        // View, "Audio": checked while the panel shows
    QAction* spectrogramEntry;
    std::function<bool()> locked;  // the lock flag is set
    // A start or end time chosen on the waveform, run as a handler.
    std::function<void(bool startTime, int centiseconds)> setTime;
  };
  explicit AudioLink(Host host);

  QDockWidget* dock() const { return dock_; }
  preview::AudioPanel* panel() const { return panel_; }

  // Runs after every handler: follows the current event and its times.
  void windowHandled();
  // Shows or hides the panel and remembers the choice.
  void setOpen(bool open);
  void setSpectrogramShown(bool shown);
  // The media whose audio the panel shows.
  void setMedia(const QString& path);

  // The frame the player shows, in the shot changes' frame rate.
  long long frameShown() const;
  // Kept in the settings and used at once.
  void setShotSensitivity(int sensitivity);
  void setSpeechSnapMs(int ms);

  static bool wasOpen();
  static bool spectrogramWasShown();

 private:
  // The player's key frames of the media shown, or none.
  void takeKeyFrames();
  // The panel's shot changes on the slider.
  void showShotChangesOnSlider();

  Host host_;
  QMainWindow& form_;
  QDockWidget* dock_ = nullptr;
  preview::AudioPanel* panel_ = nullptr;
  int shownEvent_ = -1;
  // Read only while the panel is shown.
  QString media_;
};

}  // namespace corvilen
