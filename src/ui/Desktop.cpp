// What a desktop program owes its user beside the editing itself: a title
// naming the script and marking unapplied changes, the recent scripts, files
// dropped on the window, and the window's size and place from last time.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QUndoStack>
#include <algorithm>

#include "AppSettings.h"
#include "RecentFiles.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

// The one script or subtitle file a drag carries (.ssa, and what import
// reads: .srt, .ass, .vtt, .sub, .ttml, .dfxp, .xml, .stl); empty for anything
// else.
QString droppedScript(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.first().isLocalFile()) return {};
  const QString path = urls.first().toLocalFile();
  const QString suffix = QFileInfo(path).suffix().toLower();
  for (const char* accepted : {"ssa", "srt", "ass", "vtt", "sub", "ttml", "dfxp", "xml", "stl"})
    if (suffix == QLatin1String(accepted)) return path;
  return {};
}

// A dropped file is opened when it is a script, and imported when it holds
// subtitles of another program (a foreign .ssa among them).
bool isScriptFile(const QString& path) {
  if (QFileInfo(path).suffix().compare("ssa", Qt::CaseInsensitive) != 0) return false;
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return true;
  const QByteArray first = file.readLine(256).trimmed();
  return first == QByteArray::fromStdString(std::string(signatureLine())) ||
         !TForm1::isImportableSubtitles(path);
}

}  // namespace

void TForm1::setUpDesktop() {
  // The undo history knows when the script is back where it was applied; no
  // edit costs a look at the whole script.
  connect(&document_, &ScriptDocument::cleanChanged, this,
          [this](bool clean) { showUnappliedChanges(!document_.path().isEmpty() && !clean); });
  connect(&document_, &ScriptDocument::pathChanged, this, [this] { showScriptTitle(); });

  setAcceptDrops(true);
  // The list and the editor take drops of their own; a script dropped on them
  // is the window's.
  for (QWidget* target : {ListBox3->viewport(), RichEdit1->viewport()})
    target->installEventFilter(this);
  for (auto* digits : {&startDigits, &endDigits})
    for (QLabel* digit : *digits) digit->installEventFilter(this);
  for (QLabel* mark :
       {StaticText2, StaticText3, StaticText12, StaticText13, StaticText17, StaticText19})
    mark->installEventFilter(this);

  // A settings file that is a link, a FIFO, a device or a folder is left
  // alone, a damaged one moved aside; the user learns once why nothing is
  // remembered.
  if (const QString problem = settingsProblem(); !problem.isEmpty())
    statusBar()->showMessage(problem);
}

void TForm1::showUnappliedChanges(bool unapplied) { setWindowModified(unapplied); }

void TForm1::showScriptTitle() {
  const QString& path = document_.path();
  if (path.isEmpty()) {
    setWindowTitle("Corvilen");
    return;
  }
  setWindowTitle(QFileInfo(path).fileName() + QStringLiteral("[*] \u2014 Corvilen"));
  showUnappliedChanges(hasUnappliedChanges());
}

void TForm1::scriptOpened() {
  // A script opened again under the same path starts clean all the same.
  showUnappliedChanges(hasUnappliedChanges());
  rememberRecentFile(*openSettings(), document_.path());
  spelling_->scriptOpened();
  // Opened from the keyboard, the next step is choosing an event; the lock
  // left the focus nowhere useful.
  const QWidget* focus = focusWidget();
  if (!focus || !focus->isEnabled() || focus == SpeedButton1 || focus == SpeedButton2)
    ListBox3->setFocus(Qt::OtherFocusReason);
}

QString TForm1::scriptFolder() const {
  return document_.path().isEmpty() ? QString() : QFileInfo(document_.path()).absolutePath();
}

void TForm1::openChosenScript(const QString& path) {
  guarded([&] {
    if (!confirmUnappliedChanges()) return;
    openScript(path);
  });
}

void TForm1::fillRecentMenu() {
  Openrecent1->clear();
  const QStringList files = recentFiles(*openSettings());
  for (int i = 0; i < files.size(); ++i) {
    const QString path = files.at(i);
    QAction* entry = Openrecent1->addAction(
        QStringLiteral("&%1  %2").arg((i + 1) % 10).arg(QDir::toNativeSeparators(path)));
    entry->setObjectName(QStringLiteral("Recentfile%1").arg(i + 1));
    connect(entry, &QAction::triggered, this, [this, path] { openChosenScript(path); });
  }
  if (!files.isEmpty()) Openrecent1->addSeparator();
  QAction* clear = Openrecent1->addAction("Clear");
  clear->setObjectName("Clearrecent1");
  clear->setEnabled(!files.isEmpty());
  connect(clear, &QAction::triggered, this, [] { clearRecentFiles(*openSettings()); });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!droppedScript(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (!droppedScript(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QString path = droppedScript(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  // The question about unapplied changes must not run inside the drop, while
  // the program the file came from still waits for its answer.
  QMetaObject::invokeMethod(
      this,
      [this, path] {
        if (isScriptFile(path)) {
          openChosenScript(path);
          return;
        }
        guarded([&] {
          if (!confirmUnappliedChanges()) return;
          importSubtitlesFrom(path);
        });
      },
      Qt::QueuedConnection);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (droppedScript(drop->mimeData()).isEmpty()) break;
      if (event->type() == QEvent::Drop)
        dropEvent(drop);
      else
        drop->acceptProposedAction();
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      auto* label = qobject_cast<QLabel*>(watched);
      if (label && label->isEnabled() &&
          (label->parent() == GroupBox1 || label->parent() == GroupBox3)) {
        guarded([&] { typeTime(label->parent() == GroupBox1); });
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}
