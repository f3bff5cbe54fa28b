// Draws subtitles with libass, the renderer players use, so that the preview
// shows what a player will show. The script's styles are read once; the
// events to draw are handed over per moment (only the few around it), so an
// edit never makes libass read the whole script again.
#pragma once

#include <QImage>
#include <QSize>
#include <memory>
#include <string>
#include <vector>

struct ass_library;
struct ass_renderer;
struct ass_track;

namespace corvilen::preview {

class AssRenderer {
 public:
  AssRenderer();
  ~AssRenderer();
  AssRenderer(const AssRenderer&) = delete;
  AssRenderer& operator=(const AssRenderer&) = delete;

  // The ASS text up to and including the [Events] Format line: script info
  // (PlayResX, PlayResY) and styles. Starts a new track when it differs.
  void setHeader(const std::string& assHeader);
  // The "Dialogue:" lines to draw. Nothing is fed to libass when they are
  // the ones it already holds.
  void setEvents(const std::vector<std::string>& dialogueLines);

  // The play area libass reads from the header (640 x 480 without one).
  QSize playResolution() const;

  // Blends the subtitles shown at the given time onto target, which stands
  // for the whole play area at its own size. storage is the size of the
  // video under them (the play area without one): as in a player, borders
  // and shadows that the script does not scale are measured against it.
  // Returns false when nothing was drawn.
  bool renderOnto(QImage& target, long long milliseconds, QSize storage = {});

 private:
  void newTrack();

  ass_library* library_ = nullptr;
  ass_renderer* renderer_ = nullptr;
  ass_track* track_ = nullptr;
  std::string header_;
  std::vector<std::string> events_;
  QSize frameSize_;
  QSize storageSize_;
};

}  // namespace corvilen::preview
