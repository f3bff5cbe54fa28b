// The preview's commands: View, "Preview" (F5) and File, "Open video...".
// Created in one place so that a table of commands can take them over.
#include <QMenuBar>

#include "PreviewLink.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

const QString kVideoFilter =
    "Video (*.mp4 *.mkv *.avi *.mov *.webm *.m4v *.mpg *.mpeg *.ts *.wmv *.flv *.ogv);;All (*.*)";

}  // namespace

void TForm1::createPreviewCommands() {
  previewLink_ = new PreviewLink(*this);
  connect(this, &TForm1::handlerFinished, previewLink_, &PreviewLink::windowHandled);

  View1 = new QMenu("View", this);
  View1->setObjectName("View1");
  View1->menuAction()->setObjectName("View1");
  menuBar()->insertMenu(Help1->menuAction(), View1);
  Preview1 = View1->addAction("Preview");
  Preview1->setObjectName("Preview1");
  Preview1->setCheckable(true);
  Preview1->setShortcut(QKeySequence(Qt::Key_F5));

  OpenVideo1 = new QAction("Open video...", this);
  OpenVideo1->setObjectName("OpenVideo1");
  File1->insertAction(Exit1, OpenVideo1);

  connect(Preview1, &QAction::triggered, this, [this] { guarded([this] { Preview1Click(); }); });
  connect(OpenVideo1, &QAction::triggered, this,
          [this] { guarded([this] { OpenVideo1Click(); }); });

  if (PreviewLink::wasOpen()) previewLink_->setOpen(true);
}

void TForm1::Preview1Click() { previewLink_->setOpen(Preview1->isChecked()); }

void TForm1::OpenVideo1Click() {
  const QString path = dialogs().openFileName(this, kVideoFilter);
  if (path.isEmpty()) return;
  QString error;
  if (!previewLink_->openVideo(path, &error)) {
    dialogs().warning(this, error, "Caution!");
    return;
  }
  // A chosen video is there to be seen.
  if (!Preview1->isChecked()) previewLink_->setOpen(true);
}
