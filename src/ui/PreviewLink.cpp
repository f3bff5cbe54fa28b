#include "PreviewLink.h"

#include <QStandardPaths>
#include <QStatusBar>
#include <QUrl>

#include "AppSettings.h"
#include "Unit1.h"

namespace corvilen {

namespace {

const char* const kOpenKey = "Preview/open";
const char* const kVideosGroup = "PreviewVideos";

// A script's path as a settings key: no slashes, which QSettings would read
// as groups.
QString videoKey(const QString& scriptPath) {
  return QString::fromLatin1(QUrl::toPercentEncoding(scriptPath));
}

}  // namespace

// The program's one settings file.
std::unique_ptr<QSettings> PreviewLink::settings() { return openSettings(); }

PreviewLink::PreviewLink(TForm1& form) : QObject(&form), form_(form) {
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
  // the status bar; playing goes on.
  connect(panel_, &preview::PreviewPanel::note, this,
          [this](const QString& sentence) { form_.statusBar()->showMessage(sentence, 8000); });

  connect(&form.document(), &ScriptDocument::changed, this,
          [this](Change kind, int first, int last) {
            switch (kind) {
              case Change::Replaced:
              case Change::Header:
                // The renderer reads the header once; a new one starts afresh.
                resetPending_ = true;
                return;
              case Change::Lines:
                markChanged(first, last);
                return;
              case Change::Inserted:
                panel_->scene().eventsInserted(first, last - first + 1);
                // Rows marked before move down with the insertion.
                if (changedFirst_ >= 0) changedLast_ += last - first + 1;
                markChanged(first, last);
                return;
              case Change::Removed:
                panel_->scene().eventsRemoved(first, last - first + 1);
                // Rows marked before move up; the range still covers them.
                if (changedFirst_ >= 0) changedFirst_ = std::min(changedFirst_, first);
                return;
            }
          });
  // Closing the dock with its own button counts as closing the preview.
  connect(dock_, &QDockWidget::visibilityChanged, this, [this](bool) {
    if (!dock_->isHidden() || form_.isHidden() || !form_.Preview1) return;
    if (form_.Preview1->isChecked()) setOpen(false);
  });
}

const Lines& PreviewLink::headerLines() const { return form_.document().header(); }

int PreviewLink::eventCount() const { return form_.document().eventCount(); }

std::string_view PreviewLink::eventLine(int index) const {
  // The lists change one after the other inside a handler; an index the
  // event list does not have yet reads as no event until the handler ends.
  if (index < 0 || index >= form_.document().eventCount()) return {};
  return form_.document().line(index);
}

int PreviewLink::currentEvent() const {
  const int index = form_.document().eventSelection();
  return index >= 0 && index < form_.document().eventCount() ? index : -1;
}

CodePage PreviewLink::codePage() const { return form_.document().codePage(); }

void PreviewLink::markChanged(int first, int last) {
  changedFirst_ = changedFirst_ < 0 ? first : std::min(changedFirst_, first);
  changedLast_ = std::max(changedLast_, last);
}

void PreviewLink::windowHandled() {
  preview::PreviewScene& scene = panel_->scene();
  if (resetPending_ || scene.eventCount() != eventCount()) {
    resetPending_ = false;
    panel_->scriptReplaced();
  } else {
    if (changedFirst_ >= 0) scene.eventsChanged(changedFirst_, changedLast_);
    // An edit that changes no visible row (a colour, a position) still
    // changes the current event's line.
    const int current = currentEvent();
    if (current >= 0) scene.eventsChanged(current, current);
    panel_->scriptEdited();
  }
  changedFirst_ = changedLast_ = -1;
  const QString& path = form_.document().path();
  if (path != scriptPath_) scriptSwitched(path);
}

void PreviewLink::scriptSwitched(const QString& path) {
  scriptPath_ = path;
  panel_->closeVideo();
  const QString video = rememberedVideo(path);
  emit mediaChanged(video);
  if (!video.isEmpty()) {
    QString error;
    // A remembered video that has gone is said in the status bar: the script
    // itself opened fine.
    if (!panel_->openVideo(video, &error)) form_.statusBar()->showMessage(error, 8000);
  }
  form_.updatePlayerCommands();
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
  }
  if (form_.Preview1 && form_.Preview1->isChecked() != open) form_.Preview1->setChecked(open);
  settings()->setValue(kOpenKey, open);
  if (open) panel_->scriptEdited();
}

bool PreviewLink::openVideo(const QString& path, QString* errorText) {
  if (!panel_->openVideo(path, errorText)) return false;
  form_.updatePlayerCommands();
  emit mediaChanged(path);
  if (!scriptPath_.isEmpty()) {
    auto store = settings();
    store->beginGroup(kVideosGroup);
    store->setValue(videoKey(scriptPath_), path);
  }
  return true;
}

QString PreviewLink::rememberedVideo(const QString& scriptPath) {
  if (scriptPath.isEmpty()) return {};
  auto store = settings();
  store->beginGroup(kVideosGroup);
  return store->value(videoKey(scriptPath)).toString();
}

bool PreviewLink::wasOpen() { return settings()->value(kOpenKey, false).toBool(); }

}  // namespace corvilen
