/*
 * Shows the check profiles as an editable table, one row per profile, and turns the table back
 * into profiles on request. The constructor builds the pages and sends each given profile through
 * addRow, which writes its fields as text. From then on the cells hold the state: adding, removing
 * and editing touch just the table, and profiles() parses and checks the text when it is called.
 * Rows are told apart by position, so the built-in profiles have to come first in the list passed
 * in.
 */
#include "SettingsDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace corvilen {

namespace {

// The table's columns from left to right, with kColumns as their count. The header labels and the
// cells in addRow match this order by position alone, so a new column has to go in at the same
// place in all three, and be read in profiles().
enum Column {
  kName,
  kMinimum,
  kMaximum,
  kSpeed,
  kLine,
  kGap,
  kGapFrames,
  kLeadIn,
  kLeadOut,
  kCloseGaps,
  kSnap,
  kColumns
};

// Durations are held in hundredths of a second but shown in seconds with two decimals: 150 becomes
// "1.50". profiles() multiplies by 100 to get back.
QString seconds(double centiseconds) { return QString::number(centiseconds / 100.0, 'f', 2); }

}  // namespace

SettingsDialog::SettingsDialog(QWidget* parent, const std::vector<CheckProfile>& profiles,
                               KeysPage* keys)
    : QDialog(parent), keysPage(keys) {
  setObjectName("SettingsDialog");
  setWindowTitle("Settings");
  pages = new QTabWidget(this);
  pages->setObjectName("SettingsPages");
  auto* profilesPage = new QWidget(pages);
  profilesPage->setObjectName("CheckProfilesPage");
  table = new QTableWidget(0, kColumns, profilesPage);
  table->setObjectName("CheckProfiles");
  table->setHorizontalHeaderLabels({"Profile", "Shortest (s)", "Longest (s)", "Characters a second",
                                    "Characters a line", "Gap (s)", "Gap (frames)", "Lead-in (ms)",
                                    "Lead-out (ms)", "Close gaps (frames)", "Snap (frames)"});
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->verticalHeader()->hide();
  for (const CheckProfile& profile : profiles) addRow(profile);

  auto* add = new QPushButton("Add profile", profilesPage);
  add->setObjectName("AddProfile");
  connect(add, &QPushButton::clicked, this, [this] {
    // A copy of the first built-in profile gives the new row a number in each cell. The name
    // counts rows, so with three rows the new one is "Profile 4"; whether a name is taken is
    // checked in profiles().
    CheckProfile profile = builtInProfiles().front();
    profile.name = "Profile " + std::to_string(table->rowCount() + 1);
    addRow(profile);
  });
  auto* remove = new QPushButton("Remove profile", profilesPage);
  remove->setObjectName("RemoveProfile");
  connect(remove, &QPushButton::clicked, this, [this] {
    // currentRow() is -1 when no cell is current, which also fails the test below, so nothing is
    // removed.
    const int row = table->currentRow();
    // The built-in profiles stay; their numbers can be changed.
    if (row >= static_cast<int>(builtInProfiles().size())) table->removeRow(row);
  });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // OK closes the dialog without looking at the cells; a bad value comes to light when profiles()
  // is called.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(profilesPage);
  layout->addWidget(
      new QLabel("Check profiles. A gap in frames, when not 0, is counted at the "
                 "video's frame rate (25 without a video).",
                 profilesPage));
  auto* timing = new QLabel(
      "Lead-in, lead-out, gaps shorter than \"Close gaps\" closed to the gap, and starts and "
      "ends within \"Snap\" frames of a shot change put on it are what Timing, \"Post-process "
      "timing...\" does; an event showing fewer frames than \"Snap\" on one side of a shot "
      "change crosses it.",
      profilesPage);
  timing->setWordWrap(true);
  layout->addWidget(timing);
  layout->addWidget(table);
  auto* row = new QHBoxLayout;
  row->addWidget(add);
  row->addWidget(remove);
  row->addStretch();
  layout->addLayout(row);
  pages->addTab(profilesPage, "Check profiles");
  // addTab reparents the page into the tab widget, which then deletes it together with the dialog.
  if (keysPage) pages->addTab(keysPage, "Keys");

  auto* outer = new QVBoxLayout(this);
  outer->addWidget(pages);
  outer->addWidget(buttons);
  resize(1180, keysPage ? 520 : 360);
}

// Appends one row at the end. Its index decides whether the name can be edited, so the order of
// the calls matters.
void SettingsDialog::addRow(const CheckProfile& p) {
  const int row = table->rowCount();
  table->insertRow(row);
  const QStringList cells{QString::fromStdString(p.name),   seconds(p.minDuration),
                          seconds(p.maxDuration),           QString::number(p.maxCharsPerSecond),
                          QString::number(p.maxLineLength), seconds(p.minGap),
                          QString::number(p.gapFrames),     QString::number(p.leadInMs),
                          QString::number(p.leadOutMs),     QString::number(p.closeGapFrames),
                          QString::number(p.snapFrames)};
  for (int column = 0; column < kColumns; ++column) {
    auto* item = new QTableWidgetItem(cells[column]);
    // The built-in profiles keep their names.
    if (column == kName && row < static_cast<int>(builtInProfiles().size()))
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    table->setItem(row, column, item);
  }
}

// Reads the rows from top to bottom and stops at the first fault, so no partial list is returned.
// The reason is written through why without a null check, so the caller must pass a valid pointer.
std::optional<std::vector<CheckProfile>> SettingsDialog::profiles(QString* why) const {
  std::vector<CheckProfile> result;
  QSet<QString> names;
  for (int row = 0; row < table->rowCount(); ++row) {
    // item() is not null here because addRow fills each column of a row.
    auto text = [&](int column) { return table->item(row, column)->text().trimmed(); };
    auto number = [&](int column, double low, double high, double* value) {
      bool ok = false;
      *value = text(column).toDouble(&ok);
      if (ok && *value >= low && *value <= high) return true;
      *why = QString("Profile \"%1\": \"%2\" is no number from %3 to %4.")
                 .arg(text(kName), text(column))
                 .arg(low)
                 .arg(high);
      return false;
    };
    CheckProfile p;
    const QString name = text(kName);
    // Names are compared in lower case after trimming, so "Film" and "film " count as the same
    // name.
    if (name.isEmpty() || names.contains(name.toLower())) {
      *why = name.isEmpty() ? QString("Every profile needs a name.")
                            : QString("Two profiles are named \"%1\".").arg(name);
      return std::nullopt;
    }
    names.insert(name.toLower());
    p.name = name.toStdString();
    double minimum = 0, maximum = 0, speed = 0, line = 0, gap = 0, frames = 0;
    double leadIn = 0, leadOut = 0, close = 0, snap = 0;
    // The chain stops at the first cell that fails, so the reason names the leftmost bad column of
    // the row.
    if (!number(kMinimum, 0, 1000, &minimum) || !number(kMaximum, 0.01, 35999, &maximum) ||
        !number(kSpeed, 0.1, 1000, &speed) || !number(kLine, 1, 10000, &line) ||
        !number(kGap, 0, 1000, &gap) || !number(kGapFrames, 0, 1000, &frames) ||
        !number(kLeadIn, 0, 10000, &leadIn) || !number(kLeadOut, 0, 10000, &leadOut) ||
        !number(kCloseGaps, 0, 1000, &close) || !number(kSnap, 0, 1000, &snap))
      return std::nullopt;
    // Rounding is needed because a decimal fraction is rarely exact in binary: 0.29 * 100 comes
    // out just under 29, and a plain cast would make it 28.
    p.minDuration = static_cast<int>(std::lround(minimum * 100));
    p.maxDuration = static_cast<int>(std::lround(maximum * 100));
    p.maxCharsPerSecond = speed;
    // The cast drops a fraction, so 42.9 becomes 42; the range check above keeps the value well
    // inside an int. The same goes for the casts below.
    p.maxLineLength = static_cast<int>(line);
    p.minGap = gap * 100;
    p.gapFrames = static_cast<int>(frames);
    p.leadInMs = static_cast<int>(leadIn);
    p.leadOutMs = static_cast<int>(leadOut);
    p.closeGapFrames = static_cast<int>(close);
    p.snapFrames = static_cast<int>(snap);
    result.push_back(p);
  }
  return result;
}

}  // namespace corvilen
