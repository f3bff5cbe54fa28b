#include "DisplayList.h"

#include <QMouseEvent>
#include <QStyledItemDelegate>

#include "CodePage.h"
#include "Errors.h"
#include "ScriptDocument.h"

namespace corvilen {

DisplayListModel::DisplayListModel(const ScriptDocument& document, QObject* parent)
    : QAbstractListModel(parent), document_(document) {
  connect(&document, &ScriptDocument::rowsAboutToBeInserted, this,
          [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
  connect(&document, &ScriptDocument::rowsInserted, this, [this] { endInsertRows(); });
  connect(&document, &ScriptDocument::rowsAboutToBeRemoved, this,
          [this](int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
  connect(&document, &ScriptDocument::rowsRemoved, this, [this] { endRemoveRows(); });
  connect(&document, &ScriptDocument::aboutToReset, this, [this] { beginResetModel(); });
  connect(&document, &ScriptDocument::resetDone, this, [this] { endResetModel(); });
  connect(&document, &ScriptDocument::rowChanged, this, [this](int row) {
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
  });
}

QModelIndex DisplayListModel::index(int row, int column, const QModelIndex& parent) const {
  // The list view asks for every row's index when it lays the rows out; the
  // general check through rowCount() and columnCount() doubles that cost.
  if (parent.isValid() || column != 0 || row < 0 || row >= count()) return {};
  return createIndex(row, 0);
}

int DisplayListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

int DisplayListModel::count() const { return document_.eventCount(); }

QVariant DisplayListModel::data(const QModelIndex& index, int role) const {
  // Entries are made only for the rows the view paints.
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count()) return {};
  return toDisplay(document_.displayEntry(index.row()), document_.codePage());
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
    : QListView(parent), model_(document) {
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
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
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

void TListBox::mousePressEvent(QMouseEvent* event) {
  emit mouseDown(event->button(), event->position().toPoint());
  // Only the left button selects; the right button's selection belongs to
  // the mouse-down handler.
  if (event->button() == Qt::LeftButton) QListView::mousePressEvent(event);
}

void TListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QListView::currentChanged(current, previous);
  if (settingFromCode_ || !current.isValid()) {
    emit itemIndexChanged();
    return;
  }
  // A mouse press makes a row current before it selects it; the handler must
  // already see the row selected.
  if (!selectionModel()->isSelected(current))
    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
  emit itemIndexChanged();
  emit userSelected();
}

void TListBox::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QListView::selectionChanged(selected, deselected);
  emit itemIndexChanged();
}

void TListBox::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles) {
  // Every row has the same size, so a changed entry never moves another one;
  // repainting it is enough. The list view would lay out all rows again,
  // which at 100,000 entries costs more than the keystroke that changed one.
  if (topLeft.isValid() && topLeft == bottomRight) {
    update(topLeft);
    return;
  }
  QListView::dataChanged(topLeft, bottomRight, roles);
}

}  // namespace corvilen
