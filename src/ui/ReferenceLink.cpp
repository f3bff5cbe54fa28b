#include "ReferenceLink.h"

#include <sys/stat.h>

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "CodePage.h"
#include "DisplayList.h"
#include "Errors.h"
#include "EventTimes.h"
#include "FilePath.h"
#include "Import.h"
#include "Reference.h"
#include "ScriptDocument.h"
#include "TimeCode.h"

namespace corvilen {
namespace {

// The pane shows this many cues at most; an event of hours overlaps
// thousands.
constexpr std::size_t kShownCues = 5;

QString shownName(const QString& file) {
  return QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
}

QString clockOfMs(long long ms) {
  const long long centiseconds = std::clamp<long long>((ms + 5) / 10, 0, kLastCentisecond);
  return QString::fromStdString(timeCodeOf(static_cast<int>(centiseconds)));
}

QString secondsDifference(long long ms) {
  return QString("%1%2 s").arg(ms > 0 ? "+" : "\u2212").arg(std::abs(ms) / 1000.0, 0, 'f', 2);
}

}  // namespace

ReferenceLink::ReferenceLink(Host host) : QObject(&host.window), host_(std::move(host)) {
  pane_ = new QWidget;
  pane_->setObjectName("ReferencePane");
  auto* layout = new QVBoxLayout(pane_);
  layout->setContentsMargins(0, 0, 0, 4);
  layout->setSpacing(2);
  notes_ = new QLabel(pane_);
  notes_->setObjectName("ReferenceNotes");
  notes_->setTextFormat(Qt::PlainText);
  // Long notes are cut at the pane's edge (the tooltip holds them whole):
  // the window never widens as another event is chosen.
  notes_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  notes_->setMinimumWidth(0);
  QFont notesFont = host_.window.font();
  if (notesFont.pixelSize() > 9) notesFont.setPixelSize(notesFont.pixelSize() - 1);
  notes_->setFont(notesFont);
  text_ = new QPlainTextEdit(pane_);
  text_->setObjectName("ReferenceText");
  text_->setReadOnly(true);
  text_->setFont(host_.window.font());
  text_->setFocusPolicy(Qt::ClickFocus);
  // Three lines of text; the text box below keeps the rest of the room.
  const int lineHeight = text_->fontMetrics().lineSpacing();
  text_->setFixedHeight(3 * lineHeight + 2 * text_->frameWidth() + 8);
  // Read-only shows as such: the window's colour, not a field's.
  QPalette palette = text_->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  text_->setPalette(palette);
  layout->addWidget(notes_);
  layout->addWidget(text_);
  host_.place.insertWidget(0, pane_);
  pane_->hide();
  host_.rows.setUntranslated([this](int row) { return untranslated(row); });
}

ReferenceLink::~ReferenceLink() = default;

ReferenceLink::Stamp ReferenceLink::stampOf(const QString& file) {
  struct stat status {};
  if (::stat(QFile::encodeName(file).constData(), &status) != 0) return {};
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
          static_cast<std::uint64_t>(status.st_size),
          static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
          true};
}

std::optional<QString> ReferenceLink::read(const RememberedReference& source, bool remember) {
  const Stamp stamp = stampOf(source.file);
  ImportOptions options;
  options.encoding = source.encoding.toStdString();
  options.framesPerSecond = source.framesPerSecond;
  std::unique_ptr<Reference> read;
  QString why;
  try {
    host_.inBackground("Reading the reference " + QFileInfo(source.file).fileName(), stamp.size,
                       [&](ByteProgress& progress) {
                         read = std::make_unique<Reference>(
                             Reference::read(filePath(source.file), options, &progress));
                       });
  } catch (const ImportCancelled&) {
    return QString();
  } catch (const ImportError& error) {
    why = QString("Cannot open the reference \"%1\": %2.")
              .arg(shownName(source.file), QString::fromUtf8(error.what()));
  } catch (const FileError& error) {
    why = QString::fromLocal8Bit(error.what());
  }
  if (!read) {
    if (remember) return why;  // chosen: what was open stays
    reference_.reset();
    source_ = source;
    stamp_ = stamp;
    refusal_ = why;
    marksChanged();
    showPane();
    return why;
  }
  reference_ = std::move(read);
  source_ = source;
  stamp_ = stamp;
  refusal_.clear();
  if (remember) rememberReference(host_.document.path(), source);
  marksChanged();
  showPane();
  return std::nullopt;
}

std::optional<QString> ReferenceLink::open(const RememberedReference& source) {
  return read(source, false);
}

std::optional<QString> ReferenceLink::openChosen(const RememberedReference& source) {
  scriptPath_ = host_.document.path();
  scriptSeen_ = true;
  return read(source, true);
}

void ReferenceLink::close() {
  reference_.reset();
  source_.reset();
  refusal_.clear();
  forgetReference(host_.document.path());
  marksChanged();
  showPane();
}

std::optional<std::size_t> ReferenceLink::currentMatch() const {
  const int current = host_.document.eventSelection();
  if (!reference_ || current < 0 || current >= host_.document.eventCount()) return std::nullopt;
  return referenceMatchOf(*reference_, host_.document.line(current));
}

bool ReferenceLink::untranslated(int row) const {
  if (!reference_ || row < 0 || row >= host_.document.eventCount()) return false;
  return isUntranslated(*reference_, host_.document.line(row), host_.document.codePage());
}

void ReferenceLink::windowHandled() {
  const QString& path = host_.document.path();
  if (!scriptSeen_ || path != scriptPath_) {
    // Another script: its own reference, or none.
    scriptSeen_ = true;
    scriptPath_ = path;
    const bool had = reference_ || source_;
    reference_.reset();
    source_.reset();
    refusal_.clear();
    if (const std::optional<RememberedReference> remembered = rememberedReference(path)) {
      if (const std::optional<QString> why = open(*remembered); why && !why->isEmpty())
        host_.window.statusBar()->showMessage(*why);
    } else if (had) {
      marksChanged();
    }
  }
  showPane();
}

void ReferenceLink::windowActivated() {
  if (!source_ || rereading_ || stampOf(source_->file) == stamp_) return;
  // Read once the activation is handled: reading may take a moment, and the
  // window answers meanwhile.
  rereading_ = true;
  QTimer::singleShot(0, this, &ReferenceLink::readAgain);
}

void ReferenceLink::readAgain() {
  // Long work (an Apply, an Open) runs its own loop: the reading waits.
  if (host_.busy && host_.busy()) {
    QTimer::singleShot(100, this, &ReferenceLink::readAgain);
    return;
  }
  rereading_ = false;
  if (!source_) return;
  const RememberedReference source = *source_;
  const std::optional<QString> why = open(source);
  host_.window.statusBar()->showMessage(
      why ? *why
          : QString("The reference \"%1\" was changed by another program and was read again.")
                .arg(QFileInfo(source.file).fileName()));
}

void ReferenceLink::marksChanged() {
  if (host_.changed) host_.changed();
  if (const int rows = host_.rows.rowCount(); rows > 0)
    emit host_.rows.dataChanged(host_.rows.index(0), host_.rows.index(rows - 1));
}

void ReferenceLink::setPaneShown(bool shown) {
  if (shown == !pane_->isHidden()) return;
  QMainWindow& window = host_.window;
  const bool sized =
      window.isVisible() && !(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
  if (!shown) {
    pane_->hide();
    // Given back, unless the user sized the window meanwhile.
    if (sized && grownBy_ > 0 && window.height() == grownTo_)
      window.resize(window.width(), window.height() - grownBy_);
    grownBy_ = 0;
    return;
  }
  pane_->show();
  // The text box keeps its room: the window grows by the pane.
  if (sized) {
    grownBy_ = pane_->sizeHint().height();
    // Never past the screen's foot: the pane then takes from the text box.
    if (const QScreen* screen = window.screen())
      grownBy_ = std::clamp(screen->availableGeometry().bottom() - window.frameGeometry().bottom(),
                            0, grownBy_);
    window.resize(window.width(), window.height() + grownBy_);
    grownTo_ = window.height();
  }
}

void ReferenceLink::showPane() {
  if (!source_) {
    setPaneShown(false);
    return;
  }
  QString text;
  QStringList notes;
  if (!reference_) {
    notes << refusal_;
  } else {
    const int current = host_.document.eventSelection();
    const std::string_view line = current >= 0 && current < host_.document.eventCount()
                                      ? host_.document.line(current)
                                      : std::string_view();
    const std::optional<int> start = eventStart(line), end = eventEnd(line);
    if (current < 0 || current >= host_.document.eventCount()) {
      notes << "No event is chosen.";
    } else if (!start || !end) {
      notes << QString("Event %1 has no times to match.").arg(current + 1);
    } else {
      const long long startMs = 10LL * *start, endMs = 10LL * *end;
      const std::vector<std::size_t> found = reference_->overlapping(startMs, endMs);
      if (found.empty()) notes << "No reference text at this event's time.";
      // A frame of the video (25 a second without one): closer than that
      // the times show alike.
      const double frameMs = 1000.0 / std::max(1.0, host_.framesPerSecond());
      QStringList texts;
      for (std::size_t i = 0; i < found.size() && i < kShownCues; ++i) {
        const ReferenceCue cue = reference_->cue(found[i]);
        QString row = clockOfMs(cue.start) + "\u2013" + clockOfMs(cue.end);
        QStringList differences;
        if (std::abs(cue.start - startMs) > frameMs)
          differences << "start " + secondsDifference(cue.start - startMs);
        if (std::abs(cue.end - endMs) > frameMs)
          differences << "end " + secondsDifference(cue.end - endMs);
        if (!differences.isEmpty()) row += " \u2260 " + differences.join(", ");
        notes << row;
        texts << QString::fromUtf8(cue.text.data(), static_cast<qsizetype>(cue.text.size()));
      }
      if (found.size() > kShownCues)
        notes << QString("and %1 more cues at this time").arg(found.size() - kShownCues);
      text = texts.join("\n\n");
    }
  }
  const QString joinedNotes = notes.join('\n');
  // A keystroke runs this too: the widgets change only when what they show does.
  if (joinedNotes != shownNotes_) {
    shownNotes_ = joinedNotes;
    notes_->setText(joinedNotes);
  }
  if (text != shownText_) {
    shownText_ = text;
    text_->setPlainText(text);
  }
  notes_->setToolTip(shownName(source_->file) + "\n" + joinedNotes);
  setPaneShown(true);
}

}  // namespace corvilen
