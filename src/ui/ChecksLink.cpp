/*
 * Shows what the script checks find in three places: a list of findings in a dock, icons and
 * tooltips on the event rows, and a summary line. Edits make checks_ report waiting rows, which
 * are checked together on the next turn of the event loop; a whole check is put off in the same
 * way and then run in the background. Results come back through afterUpdate or afterFullCheck,
 * which refresh the event rows and the summary. The findings list is rebuilt only while its dock
 * is visible; otherwise findingsStale_ records that it must be rebuilt when the dock next shows.
 */
#include "ChecksLink.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "AppSettings.h"
#include "CheckProfiles.h"
#include "DisplayList.h"
#include "PreviewLink.h"
#include "ScriptDocument.h"
#include "UniformRowView.h"

namespace corvilen {

namespace {

const char* const kOpenKey = "Checks/open";
constexpr int kMarkSize = 12;

QIcon paintedMark(const std::function<void(QPainter&)>& paint) {
  QPixmap pixmap(kMarkSize, kMarkSize);
  // A new pixmap's contents are undefined, so it is cleared before anything is painted.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  paint(painter);
  return QIcon(pixmap);
}

}  // namespace

// The icons are painted once, at the first call, and shared after that. They are local statics
// because a pixmap needs the running application, which does not exist yet when globals are set
// up.
QIcon ChecksLink::markOf(Severity severity) {
  static const QIcon error = paintedMark([](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC6, 0x28, 0x28));
    p.drawEllipse(QRectF(1, 1, kMarkSize - 2, kMarkSize - 2));
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(kMarkSize / 2.0, 3.5), QPointF(kMarkSize / 2.0, 6.5));
    p.drawPoint(QPointF(kMarkSize / 2.0, 9));
  });
  static const QIcon warning = paintedMark([](QPainter& p) {
    QPainterPath triangle;
    triangle.moveTo(kMarkSize / 2.0, 1);
    triangle.lineTo(kMarkSize - 1, kMarkSize - 1);
    triangle.lineTo(1, kMarkSize - 1);
    triangle.closeSubpath();
    p.fillPath(triangle, QColor(0xE0, 0x9A, 0x00));
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(QPointF(kMarkSize / 2.0, 4.5), QPointF(kMarkSize / 2.0, 7.5));
    p.drawPoint(QPointF(kMarkSize / 2.0, 9.5));
  });
  return severity == Severity::Error ? error : warning;
}

// --- FindingsModel ------------------------------------------------------------

FindingsModel::FindingsModel(const ScriptChecker& checker, const ScriptDocument& document,
                             const ReviewMarks& review, QObject* parent)
    : QAbstractListModel(parent), checker_(checker), document_(document), review_(review) {}

QString FindingsModel::reviewLine(int event) {
  return QString("event %1: review: timed from a transcript; check its times").arg(event + 1);
}

int FindingsModel::rowCount(const QModelIndex& parent) const {
  // A flat list: only the invalid root index has rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant FindingsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[index.row()];
  // Rows can be older than the checker's events while a rebuild is put off, so a row whose event
  // is gone shows nothing.
  if (row.event >= checker_.eventCount()) return {};
  if (row.review) {
    if (role == Qt::DecorationRole) return ChecksLink::markOf(Severity::Warning);
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return reviewLine(row.event);
    return {};
  }
  if (role == Qt::DecorationRole) return ChecksLink::markOf(severityOf(row.kind));
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  // A row stores only its event and kind; the text is worked out when the view asks for it, which
  // keeps a long list small. The first finding of that kind is shown, and a row whose finding has
  // gone stays blank.
  const std::string_view kind = checkKindName(row.kind);
  for (const Finding& finding : checker_.findingsOf(document_.events(), row.event))
    if (finding.kind == kind) return QString::fromUtf8(findingLine(finding));
  return {};
}

// Walks the events and the review marks side by side, so the marks must be in ascending order.
// With marks on events 2 and 5, nextMarked stays at 2 until the loop gets there, then waits at 5.
// An event gets one row for each kind of finding it has, in the order of the kinds, and its review
// row last.
void FindingsModel::rebuild() {
  beginResetModel();
  rows_.clear();
  rows_.reserve(static_cast<std::size_t>(checker_.findingCount() + review_.count()));
  const std::vector<int> marked = review_.events();
  auto nextMarked = marked.begin();
  for (int event = 0; event < checker_.eventCount(); ++event) {
    const CheckKinds kinds = checker_.kindsOf(event);
    const bool review = nextMarked != marked.end() && *nextMarked == event;
    if (review) ++nextMarked;
    if (kinds == 0 && !review) continue;
    for (int k = 0; k < kCheckKindCount; ++k)
      if (kinds & bitOf(static_cast<CheckKind>(k)))
        rows_.push_back({event, static_cast<CheckKind>(k)});
    // The kind is only a filler here: data() looks at the review flag first, and other users of a
    // row's kind must do the same.
    if (review) rows_.push_back({event, CheckKind::Overlap, true});
  }
  endResetModel();
}

// --- ChecksLink ---------------------------------------------------------------

ChecksLink::ChecksLink(Host host)
    : QObject(&host.window), host_(std::move(host)), form_(host_.window) {
  QMainWindow& form = form_;
  ScriptDocument& document = host_.document;
  // Made before the list's model, which keeps references to the checker and to the review marks.
  checks_ = new DocumentChecks(document, this);
  review_ = new ReviewMarks(document, this);
  connect(checks_, &DocumentChecks::rowsWaiting, this, &ChecksLink::scheduleFlush);
  connect(checks_, &DocumentChecks::updated, this, &ChecksLink::afterUpdate);
  connect(checks_, &DocumentChecks::checkedAll, this, &ChecksLink::afterFullCheck);
  // A new script shows first; its marks follow on the next turn.
  checks_->setWholeCheckDeferred(true);
  connect(checks_, &DocumentChecks::wholeCheckWaiting, this, [this] {
    // A zero timer fires when control is back in the event loop, after the code that loaded the
    // script has finished.
    QTimer::singleShot(0, this, [this] {
      // The window shows the new script first: its title and what it has
      // drawn reach the window system before the check starts. The check
      // runs on a worker thread, so the window takes input meanwhile (a
      // whole check of 1,000,000 events takes a few hundred milliseconds).
      if (form_.isVisible() && checks_->wholeCheckDue()) QGuiApplication::sync();
      checks_->checkWholeInBackgroundIfDue();
    });
  });

  dock_ = new QDockWidget("Checks", &form);
  // QMainWindow's saveState and restoreState know a dock by its object name, so changing it loses
  // the dock's saved place.
  dock_->setObjectName("Checks");
  dock_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                     QDockWidget::DockWidgetFloatable);
  auto* panel = new QWidget(dock_);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* top = new QHBoxLayout;
  summary_ = new QLabel(panel);
  summary_->setObjectName("ChecksSummary");
  profileBox_ = new QComboBox(panel);
  profileBox_->setObjectName("ChecksProfile");
  profileBox_->setToolTip("The limits the checks use; edit them in View, Settings...");
  snap_ = new QPushButton("Snap", panel);
  snap_->setObjectName("ChecksSnap");
  snap_->setToolTip("Puts the chosen crosses-cut finding's event on the shot change");
  snap_->setEnabled(false);
  // The stretch gives the summary all the spare width and keeps the button and the profile box at
  // the right.
  top->addWidget(summary_, 1);
  top->addWidget(snap_);
  top->addWidget(new QLabel("Profile:", panel));
  top->addWidget(profileBox_);
  layout->addLayout(top);
  // Rows placed by arithmetic: a script can have millions of findings, and
  // QListView lays every row out again after each rebuild.
  list_ = new UniformRowView(panel);
  list_->setObjectName("ChecksList");
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Findings differ in length, and a row is as wide as the first: a finding
  // ends in an ellipsis at the panel's edge instead, and its tooltip is whole.
  list_->setRowsFitViewport(true);
  list_->setTextElideMode(Qt::ElideRight);
  findings_ = new FindingsModel(checks_->checker(), document, *review_, this);
  list_->setModel(findings_);
  layout->addWidget(list_);
  dock_->setWidget(panel);
  form.addDockWidget(Qt::BottomDockWidgetArea, dock_);
  // Hidden before visibilityChanged is connected, so the stored open setting is left as it was.
  dock_->hide();

  connect(list_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    host_.selectEvent(findings_->eventOf(index.row()));
  });
  // Must follow setModel, which gives the view a new selection model; a connection made earlier
  // would be to the wrong object.
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &ChecksLink::followChosenFinding);
  // A reset drops the current index without sending currentChanged, so the Snap button needs this
  // signal as well to be turned off after a rebuild.
  connect(findings_, &QAbstractItemModel::modelReset, this, &ChecksLink::followChosenFinding);
  connect(snap_, &QPushButton::clicked, this, [this] {
    const QModelIndex index = list_->currentIndex();
    // The row is tested again at the click, and the review test comes first because a review row's
    // kind means nothing.
    if (!index.isValid() || findings_->isReview(index.row()) ||
        findings_->kindOf(index.row()) != CheckKind::CrossesCut)
      return;
    emit snapRequested(findings_->eventOf(index.row()));
  });
  // The activated signal comes only from the user's pick, so useChosenProfile can refill the box
  // and set its text without starting this again.
  connect(profileBox_, &QComboBox::activated, this, [this] {
    chooseProfile(*openSettings(), profileBox_->currentText());
    useChosenProfile();
  });
  // The argument is false also when the dock is tabbed behind another, so it decides only about
  // the rebuild. The entry is compared with isHidden instead: the two being equal means that they
  // disagree about whether the dock is open.
  connect(dock_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    if (visible && findingsStale_) {
      findings_->rebuild();
      findingsStale_ = false;
    }
    // Closed with its own button, or shown or closed from the window's menu
    // of panels: the View entry and the setting follow.
    if (!form_.isHidden() && host_.entry && host_.entry->isChecked() == dock_->isHidden())
      setOpen(!dock_->isHidden());
  });

  connect(review_, &ReviewMarks::marksChanged, this, [this] {
    const int count = checks_->checker().eventCount();
    DisplayListModel& rows = host_.rows;
    // With no events the last index would be row -1, so nothing is sent.
    if (count > 0)
      emit rows.dataChanged(rows.index(0), rows.index(count - 1),
                            {Qt::DecorationRole, Qt::ToolTipRole});
    findingsStale_ = true;
    if (dock_->isVisible()) {
      findings_->rebuild();
      findingsStale_ = false;
    }
    showSummary();
  });
  host_.rows.setRowNotes([this](int row, int role) { return rowNote(row, role); });
  // Comes last because it fills the profile box and hands the limits to checks_, whose signals
  // lead to the widgets made above.
  useChosenProfile();
}

void ChecksLink::useChosenProfile() {
  const auto settings = openSettings();
  const std::vector<CheckProfile> profiles = loadCheckProfiles(*settings);
  const QString chosen = chosenProfileName(*settings);
  const CheckProfile* found = profileNamed(profiles, chosen);
  // A chosen name that matches no loaded profile falls back to the first built-in one.
  const CheckProfile profile = found ? *found : builtInProfiles().front();
  double framesPerSecond = kDefaultFrameRate;
  // Limits are given with a frame rate; until there is a preview to ask, the default stands in.
  if (PreviewLink* preview = host_.preview()) framesPerSecond = preview->panel()->frameRate();
  profileBox_->clear();
  for (const CheckProfile& p : profiles) profileBox_->addItem(QString::fromStdString(p.name));
  profileBox_->setCurrentText(QString::fromStdString(profile.name));
  checks_->setLimits(profile, framesPerSecond);
}

void ChecksLink::setTimingMarks(TimingMarks marks) {
  // The whole set is kept, but the checker is given only the cuts.
  marks_ = std::move(marks);
  checks_->setCuts(marks_.cuts);
}

void ChecksLink::followChosenFinding() {
  const QModelIndex index = list_->currentIndex();
  // The row is compared with the row count before it is looked up, and review rows are ruled out
  // before their kind is read.
  snap_->setEnabled(index.isValid() && index.row() < findings_->rowCount() &&
                    !findings_->isReview(index.row()) &&
                    findings_->kindOf(index.row()) == CheckKind::CrossesCut);
}

void ChecksLink::afterFullCheck() {
  // Made before the panel: the first full check runs in the constructor.
  if (dock_ == nullptr) return;
  const int count = checks_->checker().eventCount();
  if (count > 0) {
    DisplayListModel& rows = host_.rows;
    emit rows.dataChanged(rows.index(0), rows.index(count - 1),
                          {Qt::DecorationRole, Qt::ToolTipRole});
  }
  // Marked stale first, so a hidden dock rebuilds when it is next shown; a visible one rebuilds at
  // once and clears the mark.
  findingsStale_ = true;
  if (dock_->isVisible()) {
    findings_->rebuild();
    findingsStale_ = false;
  }
  showSummary();
}

void ChecksLink::scheduleFlush() {
  // Many edits in one turn share one flush: if three signals come before the timer fires, the
  // first starts it and the other two return here.
  if (flushScheduled_) return;
  flushScheduled_ = true;
  QTimer::singleShot(0, this, [this] { flush(); });
}

void ChecksLink::flush() {
  // Cleared before the flush, so rows that start waiting during it can schedule another.
  flushScheduled_ = false;
  checks_->flush();
}

// Checks the waiting rows at once instead of on the next turn. A timer already started still fires
// and flushes again. Nothing is done while a whole check is due.
void ChecksLink::flushRows() {
  if (checks_->wholeCheckDue()) return;
  flush();
}

void ChecksLink::afterUpdate(const std::vector<int>& changedEvents) {
  if (changedEvents.empty()) return;
  DisplayListModel& rows = host_.rows;
  // Past 256 events one signal covers everything from the first to the last, so the list must be
  // in ascending order. For 300 events spread between rows 5 and 9000, all rows from 5 to 9000 are
  // announced, including unchanged ones. Shorter lists send one signal for each row.
  if (changedEvents.size() > 256) {
    emit rows.dataChanged(rows.index(changedEvents.front()), rows.index(changedEvents.back()),
                          {Qt::DecorationRole, Qt::ToolTipRole});
  } else {
    for (int row : changedEvents) {
      const QModelIndex index = rows.index(row);
      emit rows.dataChanged(index, index, {Qt::DecorationRole, Qt::ToolTipRole});
    }
  }
  findingsStale_ = true;
  if (dock_->isVisible()) {
    findings_->rebuild();
    findingsStale_ = false;
  }
  showSummary();
}

void ChecksLink::showSummary() {
  // The counts do not describe the current script until the whole check is done, so none are
  // shown.
  if (checks_->wholeCheckDue()) {
    summary_->setText("Checking...");
    return;
  }
  const int all = checker().findingCount();
  const int errors = checker().errorCount();
  const int review = review_->count();
  // Review marks are counted apart from findings. Three findings with one error and two marks read
  // "3 findings: 1 error, 2 warnings; 2 to review"; without findings it is "No findings; 2 to
  // review".
  const QString toReview = review == 0 ? QString() : QString("; %1 to review").arg(review);
  if (all == 0) {
    summary_->setText("No findings" + toReview);
    return;
  }
  const int warnings = all - errors;
  summary_->setText(QString("%1 %2: %3 %4, %5 %6")
                        .arg(all)
                        .arg(all == 1 ? "finding" : "findings")
                        .arg(errors)
                        .arg(errors == 1 ? "error" : "errors")
                        .arg(warnings)
                        .arg(warnings == 1 ? "warning" : "warnings") +
                    toReview);
}

// Called by the display list for a row's icon and tooltip. An empty answer means no note, which is
// also what each row gets while a whole check is due, since the kinds held may belong to the
// earlier script.
QVariant ChecksLink::rowNote(int row, int role) const {
  const ScriptChecker& checker = checks_->checker();
  if (checks_->wholeCheckDue() || row < 0 || row >= checker.eventCount()) return {};
  const CheckKinds kinds = checker.kindsOf(row);
  const bool review = review_->marked(row);
  if (role == Qt::DecorationRole) {
    // A row with nothing to report gets a blank icon of the same size, so its text lines up with
    // that of marked rows.
    static const QIcon none = paintedMark([](QPainter&) {});
    // The worst finding decides the icon; a review mark shows its warning only on a row without
    // findings, so it cannot hide an error.
    const std::optional<CheckKind> worst = worstOf(kinds);
    if (!worst && review) return markOf(Severity::Warning);
    return worst ? markOf(severityOf(*worst)) : none;
  }
  if (role == Qt::ToolTipRole && (kinds != 0 || review)) {
    // The tooltip lists every finding of the event, one to a line, with the review note last.
    QStringList lines;
    for (const Finding& finding : checker.findingsOf(host_.document.events(), row))
      lines << QString::fromUtf8(findingLine(finding));
    if (review) lines << FindingsModel::reviewLine(row);
    return lines.join('\n');
  }
  return {};
}

void ChecksLink::setOpen(bool open) {
  openSettings()->setValue(kOpenKey, open);
  // Set before the dock changes, so the visibilityChanged handler finds the entry and the dock in
  // agreement and does not call setOpen again.
  if (host_.entry) host_.entry->setChecked(open);
  dock_->setVisible(open);
}

bool ChecksLink::wasOpen() { return openSettings()->value(kOpenKey, false).toBool(); }

}  // namespace corvilen
