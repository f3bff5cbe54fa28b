#include "PreviewLink.h"

#include <QEvent>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <chrono>
#include <cmath>

#include "AppSettings.h"
#include "Dialogs.h"
#include "RememberedVideos.h"
#include "ScriptDocument.h"

namespace corvilen {

namespace {

const char* const kOpenKey = "Preview/open";

}  // namespace

// The program's one settings file.
std::unique_ptr<QSettings> PreviewLink::settings() { return openSettings(); }

PreviewLink::PreviewLink(Host host)
    : QObject(&host.window), host_(std::move(host)), form_(host_.window) {
  QMainWindow& form = form_;
  dock_ = new QDockWidget("Preview", &form);
  dock_->setObjectName("PreviewDock");
  dock_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                     QDockWidget::DockWidgetFloatable);
  panel_ = new preview::PreviewPanel(dock_);
  dock_->setWidget(panel_);
  form.addDockWidget(Qt::RightDockWidgetArea, dock_);
  dock_->hide();
  panel_->setSource(this);
  // What the player has to say (no sound device, a device lost) is a note in
  // the status bar; playing goes on. An empty note takes the player's last
  // one away (sound plays again), and nothing else shown there.
  connect(panel_, &preview::PreviewPanel::note, this,
          [this, said = QString()](const QString& sentence) mutable {
            if (!sentence.isEmpty())
              form_.statusBar()->showMessage(sentence, 8000);
            else if (!said.isEmpty() && form_.statusBar()->currentMessage() == said)
              form_.statusBar()->clearMessage();
            said = sentence;
          });
  connect(panel_, &preview::PreviewPanel::videoOpened, this, &PreviewLink::videoOpened);
  // Shown again, the panel reads every event's times in slices too.
  connect(panel_, &preview::PreviewPanel::timesWanted, this, &PreviewLink::scheduleReading);
  // The preview keeps its share of the window's width as the window grows
  // or is maximized, rather than leaving all the room to the editor.
  form.installEventFilter(this);
  dock_->installEventFilter(this);

  connect(&host_.document, &ScriptDocument::changed, this,
          [this](Change kind, int first, int last) {
            switch (kind) {
              case Change::Replaced:
              case Change::Header:
                // The renderer reads the header once; a new one starts afresh.
                // Until then the scene draws nothing and follows no change.
                resetPending_ = true;
                reading_ = false;
                panel_->scene().clear();
                return;
              case Change::Lines:
                // Times already read are read again; the rest come as they are.
                if (reading_) panel_->scene().eventsChanged(first, last);
                markChanged(first, last);
                return;
              case Change::Inserted:
                // While it reads, the scene starts its reading again.
                if (!resetPending_ || reading_)
                  panel_->scene().eventsInserted(first, last - first + 1);
                // Rows marked before move down with the insertion.
                if (changedFirst_ >= 0) changedLast_ += last - first + 1;
                markChanged(first, last);
                return;
              case Change::Removed:
                if (!resetPending_ || reading_)
                  panel_->scene().eventsRemoved(first, last - first + 1);
                // Rows marked before move up; the range still covers them.
                if (changedFirst_ >= 0) changedFirst_ = std::min(changedFirst_, first);
                return;
            }
          });
  // Closed with its own button, or shown or closed from the window's menu of
  // panels (a right-click on a panel's title): the View entry and the
  // setting follow, as if the entry had been clicked.
  connect(dock_, &QDockWidget::visibilityChanged, this, [this](bool) {
    if (form_.isHidden() || !host_.entry) return;
    const bool open = !dock_->isHidden();
    if (host_.entry->isChecked() != open) setOpen(open);
  });
}

const Lines& PreviewLink::headerLines() const { return host_.document.header(); }

int PreviewLink::eventCount() const { return host_.document.eventCount(); }

std::string_view PreviewLink::eventLine(int index) const {
  // The lists change one after the other inside a handler; an index the
  // event list does not have yet reads as no event until the handler ends.
  if (index < 0 || index >= host_.document.eventCount()) return {};
  return host_.document.line(index);
}

int PreviewLink::currentEvent() const {
  const int index = host_.document.eventSelection();
  return index >= 0 && index < host_.document.eventCount() ? index : -1;
}

CodePage PreviewLink::codePage() const { return host_.document.codePage(); }

void PreviewLink::markChanged(int first, int last) {
  changedFirst_ = changedFirst_ < 0 ? first : std::min(changedFirst_, first);
  changedLast_ = std::max(changedLast_, last);
}

void PreviewLink::windowHandled() {
  preview::PreviewScene& scene = panel_->scene();
  if (resetPending_ || scene.eventCount() != eventCount()) {
    // A new script shows first: the preview reads it (a pass over every
    // event's times) from the next turn on, in slices, as the checks' whole
    // check waits, so opening a script waits for no picture.
    resetPending_ = true;
    scheduleReading();
  } else {
    if (changedFirst_ >= 0) scene.eventsChanged(changedFirst_, changedLast_);
    // An edit that changes no visible row (a colour, a position) still
    // changes the current event's line.
    const int current = currentEvent();
    if (current >= 0) scene.eventsChanged(current, current);
    panel_->scriptEdited();
  }
  changedFirst_ = changedLast_ = -1;
  const QString& path = host_.document.path();
  if (path != scriptPath_) scriptSwitched(path);
}

void PreviewLink::scheduleReading() {
  if (readingScheduled_) return;
  readingScheduled_ = true;
  QTimer::singleShot(0, this, &PreviewLink::readOn);
}

void PreviewLink::readOn() {
  readingScheduled_ = false;
  preview::PreviewScene& scene = panel_->scene();
  // A new script, or the times of the one shown kept again.
  if (!resetPending_ && !scene.reading()) return;
  if (resetPending_ && !reading_) {
    reading_ = true;
    scene.startReading();
  }
  // A turn reads for at most this long, so that the window answers between
  // slices of a huge script (a million events take a few dozen turns).
  constexpr std::chrono::milliseconds kReadingSlice{10};
  if (!scene.readMoreTimes(kReadingSlice)) {
    scheduleReading();
    return;
  }
  if (!resetPending_) {
    // The same script: the slider's range and the picture, the position kept.
    panel_->timesRead();
    return;
  }
  reading_ = false;
  resetPending_ = false;
  changedFirst_ = changedLast_ = -1;
  panel_->scriptRead();
}

void PreviewLink::scriptSwitched(const QString& path) {
  scriptPath_ = path;
  panel_->closeVideo();
  const QString video = rememberedVideo(path);
  emit mediaChanged(video);
  if (!video.isEmpty()) {
    // Opened off the window's thread: a large video never holds up the
    // script; one that has gone is said in the status bar once that is known.
    openingChosen_ = false;
    panel_->openVideoInBackground(video);
  }
  host_.videoChanged();
}

void PreviewLink::openChosenVideo(const QString& path) {
  openingChosen_ = true;
  panel_->openVideoInBackground(path);
}

void PreviewLink::videoOpened(const QString& path, const QString& errorText) {
  if (!errorText.isEmpty()) {
    if (openingChosen_)
      host_.dialogs().warning(&form_, errorText, "Caution!");
    else
      // The script itself opened fine.
      form_.statusBar()->showMessage(errorText, 8000);
    return;
  }
  host_.videoChanged();
  if (!openingChosen_) return;  // the audio panel heard of it with the script
  emit mediaChanged(path);
  remember(path);
  // A chosen video is there to be seen.
  if (host_.entry && !host_.entry->isChecked()) setOpen(true);
}

void PreviewLink::setOpen(bool open) {
  const bool opening = open && dock_->isHidden();
  dock_->setVisible(open);
  // The window makes room for the panel rather than squeezing the editor.
  if (opening && !dock_->isFloating() &&
      !(form_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
    const int wanted = dock_->sizeHint().width();
    form_.resize(form_.width() + wanted, std::max(form_.height(), dock_->sizeHint().height()));
    form_.resizeDocks({dock_}, {wanted}, Qt::Horizontal);
    share_ = static_cast<double>(wanted) / std::max(1, form_.width());
    lastFormSize_ = form_.size();
  }
  if (host_.entry && host_.entry->isChecked() != open) host_.entry->setChecked(open);
  settings()->setValue(kOpenKey, open);
  if (open) panel_->scriptEdited();
}

bool PreviewLink::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Resize) return false;
  if (watched == &form_ && !sharePending_) {
    // Once the window has laid itself out at its new size.
    sharePending_ = true;
    QMetaObject::invokeMethod(this, &PreviewLink::keepShare, Qt::QueuedConnection);
  } else if (watched == dock_ && !adjusting_ && form_.size() == lastFormSize_ &&
             !dock_->isFloating() && dock_->isVisible() && form_.width() > 0) {
    // The window kept its size: the user moved the separator.
    share_ = static_cast<double>(dock_->width()) / form_.width();
  }
  return false;
}

void PreviewLink::keepShare() {
  sharePending_ = false;
  lastFormSize_ = form_.size();
  if (dock_->isHidden() || dock_->isFloating() || form_.width() <= 0) return;
  const Qt::DockWidgetArea area = form_.dockWidgetArea(dock_);
  if (area != Qt::LeftDockWidgetArea && area != Qt::RightDockWidgetArea) return;
  if (share_ <= 0) share_ = kDefaultShare;
  const int wanted = static_cast<int>(std::lround(share_ * form_.width()));
  if (std::abs(wanted - dock_->width()) <= 1) return;
  // The dock's own resize that follows is ours, not the user's.
  adjusting_ = true;
  form_.resizeDocks({dock_}, {wanted}, Qt::Horizontal);
  QTimer::singleShot(0, this, [this] { adjusting_ = false; });
}

bool PreviewLink::openVideo(const QString& path, QString* errorText) {
  if (!panel_->openVideo(path, errorText)) return false;
  host_.videoChanged();
  emit mediaChanged(path);
  remember(path);
  return true;
}

void PreviewLink::remember(const QString& video) { rememberVideo(scriptPath_, video); }

QString PreviewLink::rememberedVideo(const QString& scriptPath) {
  return corvilen::rememberedVideo(scriptPath);
}

bool PreviewLink::wasOpen() { return settings()->value(kOpenKey, false).toBool(); }

}  // namespace corvilen
