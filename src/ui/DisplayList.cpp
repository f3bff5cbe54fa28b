#include "DisplayList.h"

#include <QColor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <algorithm>

#include "CodePage.h"
#include "Errors.h"
#include "ScriptDocument.h"

namespace corvilen {

DisplayListModel::DisplayListModel(const ScriptDocument& document, QObject* parent)
    : QAbstractListModel(parent), document_(document) {
  connect(&document, &ScriptDocument::aboutToChange, this,
          [this](Change kind, int first, int last) {
            switch (kind) {
              case Change::Inserted:
                beginInsertRows(QModelIndex(), first, last);
                return;
              case Change::Removed:
                beginRemoveRows(QModelIndex(), first, last);
                return;
              case Change::Replaced:
                beginResetModel();
                return;
              case Change::Lines:
              case Change::Header:
                return;
            }
          });
  connect(&document, &ScriptDocument::changed, this, [this](Change kind, int first, int last) {
    switch (kind) {
      case Change::Inserted:
        endInsertRows();
        return;
      case Change::Removed:
        endRemoveRows();
        return;
      case Change::Replaced:
        endResetModel();
        return;
      case Change::Lines:
        emit dataChanged(index(first), index(last), {Qt::DisplayRole});
        return;
      case Change::Header:
        return;
    }
  });
}

QModelIndex DisplayListModel::index(int row, int column, const QModelIndex& parent) const {
  // Asked for on every paint and selection; the general check through
  // rowCount() and columnCount() would double the cost.
  if (parent.isValid() || column != 0 || row < 0 || row >= count()) return {};
  return createIndex(row, 0);
}

int DisplayListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

int DisplayListModel::count() const { return document_.eventCount(); }

QVariant DisplayListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  if (role == Qt::BackgroundRole || role == UntranslatedRole) {
    const bool untranslated = untranslated_ && untranslated_(index.row());
    if (role == UntranslatedRole) return untranslated;
    // A pale amber, as a highlighter marks what is still to do.
    return untranslated ? QVariant(QColor(255, 236, 179)) : QVariant();
  }
  if (role == Qt::ToolTipRole) {
    QString tip = notes_ ? notes_(index.row(), role).toString() : QString();
    if (untranslated_ && untranslated_(index.row()))
      tip +=
          QString(tip.isEmpty() ? "" : "\n") + "untranslated: its text is empty or the reference's";
    return tip.isEmpty() ? QVariant() : QVariant(tip);
  }
  if (role == Qt::DecorationRole && notes_) return notes_(index.row(), role);
  // Entries are made only for the rows the view paints.
  if (role != Qt::DisplayRole) return {};
  // A row shows a few hundred characters at most; an event of megabytes
  // would stop the window at every paint.
  constexpr std::size_t kShownBytes = 4096;
  return toDisplay(document_.displayEntryStart(index.row(), kShownBytes), document_.codePage());
}

std::string DisplayListModel::at(int index) const { return document_.displayEntry(index); }

std::vector<std::string> DisplayListModel::entries() const { return document_.displayEntries(); }

namespace {

// Every row is as wide as the list's horizontal scroll range, so long entries
// scroll instead of being cut, and one row's size stands for all.
class WideRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(TListBox::kScrollWidth);
    return size;
  }
};

}  // namespace

TListBox::TListBox(const ScriptDocument& document, QWidget* parent)
    : UniformRowView(parent), model_(document) {
  // Rows that move under the current index while the model changes are not
  // the user's choice. The view reacts to a change in the order of
  // connection, so the guard goes up before the view's own handlers run and
  // comes down after them.
  auto quiet = [this] { settingFromCode_ = true; };
  auto loud = [this] { settingFromCode_ = false; };
  connect(&model_, &QAbstractItemModel::rowsAboutToBeInserted, this, quiet);
  connect(&model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, quiet);
  connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this, quiet);
  setModel(&model_);
  connect(&model_, &QAbstractItemModel::rowsInserted, this, loud);
  connect(&model_, &QAbstractItemModel::rowsRemoved, this, loud);
  connect(&model_, &QAbstractItemModel::modelReset, this, loud);
  setItemDelegate(new WideRowDelegate(this));
  setTextElideMode(Qt::ElideNone);
  // Several rows for the batch commands; the current row is the event.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

int TListBox::ItemIndex() const {
  const QModelIndex current = currentIndex();
  return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

void TListBox::setItemIndex(int index) {
  settingFromCode_ = true;
  if (index >= 0 && index < model_.count()) {
    const QModelIndex target = model_.index(index);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
  } else {
    selectionModel()->clear();
  }
  settingFromCode_ = false;
}

std::vector<int> TListBox::selectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TListBox::mousePressEvent(QMouseEvent* event) {
  emit mouseDown(event->button(), event->position().toPoint());
  // Only the left button selects; the right button's selection belongs to
  // the mouse-down handler.
  if (event->button() != Qt::LeftButton) return;
  pressing_ = true;
  UniformRowView::mousePressEvent(event);
  pressing_ = false;
  announceChoice();
}

void TListBox::keyPressEvent(QKeyEvent* event) {
  pressing_ = true;
  UniformRowView::keyPressEvent(event);
  pressing_ = false;
  announceChoice();
}

void TListBox::announceChoice() {
  // The current row always stays among the selected ones: a Ctrl-click on
  // it keeps it, as the event the editing controls show.
  const QModelIndex current = currentIndex();
  if (current.isValid() && !selectionModel()->isSelected(current))
    selectionModel()->select(current, QItemSelectionModel::Select);
  if (!choicePending_ || !current.isValid()) {
    choicePending_ = false;
    return;
  }
  choicePending_ = false;
  emit itemIndexChanged();
  emit userSelected();
}

void TListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  UniformRowView::currentChanged(current, previous);
  if (settingFromCode_ || !current.isValid()) {
    emit itemIndexChanged();
    return;
  }
  // A mouse press or key makes a row current before it selects it (with
  // Ctrl or Shift, beside others); the handler runs once the selection is
  // done and must already see the row selected.
  if (pressing_) {
    choicePending_ = true;
    return;
  }
  if (!selectionModel()->isSelected(current))
    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
  emit itemIndexChanged();
  emit userSelected();
}

void TListBox::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  UniformRowView::selectionChanged(selected, deselected);
  emit itemIndexChanged();
}

}  // namespace corvilen
