// The preview's commands: View, "Preview" (F5) and File, "Open video..."; their
// menus and keys come from the command table.
#include "PreviewLink.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

const QString kVideoFilter =
    "Video (*.mp4 *.mkv *.avi *.mov *.webm *.m4v *.mpg *.mpeg *.ts *.wmv *.flv *.ogv);;All (*.*)";

}  // namespace

void TForm1::createPreviewCommands() {
  previewLink_ = new PreviewLink({.window = *this,
                                  .document = document_,
                                  .entry = Preview1,
                                  .dialogs = [this]() -> Dialogs& { return dialogs(); },
                                  .videoChanged = [this] { updateCommandStates(); }});
  connect(this, &TForm1::handlerFinished, previewLink_, &PreviewLink::windowHandled);

  if (PreviewLink::wasOpen()) previewLink_->setOpen(true);
}

void TForm1::Preview1Click() { previewLink_->setOpen(Preview1->isChecked()); }

void TForm1::OpenVideo1Click() {
  const QString path = dialogs().openFileName(this, kVideoFilter);
  if (path.isEmpty()) return;
  // Probed and opened off the window's thread; a file that cannot be read
  // is said in a "Caution!" box once that is known.
  previewLink_->openChosenVideo(path);
}
