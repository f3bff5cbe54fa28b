// The preview's commands: View, "Preview" (F5) and "Show frames", and File,
// "Open video..."; their menus and keys come from the command table.
#include "AppSettings.h"
#include "PreviewLink.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

const char* const kShowFramesKey = "View/showFrames";

const QString kVideoFilter =
    "Video (*.mp4 *.mkv *.avi *.mov *.webm *.m4v *.mpg *.mpeg *.ts *.wmv *.flv *.ogv);;All (*.*)";

}  // namespace

void TForm1::createPreviewCommands() {
  previewLink_ = new PreviewLink({.window = *this,
                                  .document = document_,
                                  .entry = Preview1,
                                  .dialogs = [this]() -> Dialogs& { return dialogs(); },
                                  .videoChanged =
                                      [this] {
                                        updateCommandStates();
                                        // Frames of the new video's rate.
                                        showTimeFrame(true);
                                        showTimeFrame(false);
                                      }});
  connect(this, &TForm1::handlerFinished, previewLink_, &PreviewLink::windowHandled);

  if (PreviewLink::wasOpen()) previewLink_->setOpen(true);
  const bool showFrames = openSettings()->value(kShowFramesKey, false).toBool();
  ShowFrames1->setChecked(showFrames);
  previewLink_->panel()->setShowFrames(showFrames);
}

void TForm1::Preview1Click() { previewLink_->setOpen(Preview1->isChecked()); }

void TForm1::ShowFrames1Click() {
  const bool show = ShowFrames1->isChecked();
  openSettings()->setValue(kShowFramesKey, show);
  previewLink_->panel()->setShowFrames(show);
  showTimeFrame(true);
  showTimeFrame(false);
}

void TForm1::OpenVideo1Click() {
  const QString path = dialogs().openFileName(this, kVideoFilter);
  if (path.isEmpty()) return;
  // Probed and opened off the window's thread; a file that cannot be read
  // is said in a "Caution!" box once that is known.
  previewLink_->openChosenVideo(path);
}
