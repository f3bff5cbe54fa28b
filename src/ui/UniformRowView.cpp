/*
 * Paints and navigates a one-column list using only two measured numbers, the height and width of
 * its first row, and the scroll bars' values. Model signals, resets and font or style changes go
 * through updateGeometries(), which sets the bars' ranges again. Painting, hit tests, selection
 * and scrolling then turn row numbers into pixels and back through visualRect() and rowAtY(). The
 * height is measured on first use and set to 0 to have it measured again, so it must be cleared
 * before the ranges are worked out. The scroll bars of the view are replaced by ones that keep
 * their last picture, a step offered to other scroll areas too.
 */
#include "UniformRowView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <algorithm>

namespace corvilen {

namespace {

// A scroll bar that draws into a picture it keeps and, while what the style
// is given stays the same, paints that picture again. Under the pointer or
// while pressed it draws as Qt does (which arrow is lit or held is Qt's own
// knowledge).
class CachedScrollBar : public QScrollBar {
 public:
  CachedScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (pressed_ || underMouse()) {
      // Dropping the picture makes the first paint after the pointer has left draw afresh.
      picture_ = QPixmap();
      QScrollBar::paintEvent(event);
      return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The picture holds each part of the bar with none highlighted, which is right only because
    // hovered and pressed bars went the other way above.
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    const qreal ratio = devicePixelRatio();
    const Drawn drawn{option.rect,           option.state,
                      option.minimum,        option.maximum,
                      option.sliderPosition, option.pageStep,
                      option.upsideDown,     option.palette.cacheKey(),
                      option.direction,      ratio};
    if (picture_.isNull() || !(drawn == drawn_)) {
      // The picture is sized in device pixels: a bar of 16 by 200 at a ratio of 1.5 needs 24 by
      // 300. Setting the ratio on it lets the style go on drawing in the widget's own coordinates.
      picture_ = QPixmap(size() * ratio);
      picture_.setDevicePixelRatio(ratio);
      // A new pixmap's contents are undefined, and the style need not paint every pixel.
      picture_.fill(Qt::transparent);
      QPainter painter(&picture_);
      style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
      drawn_ = drawn;
    }
    QPainter(this).drawPixmap(0, 0, picture_);
  }
  void mousePressEvent(QMouseEvent* event) override {
    pressed_ = true;
    QScrollBar::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    QScrollBar::mouseReleaseEvent(event);
    // With two buttons down, letting go of one leaves the bar pressed.
    pressed_ = event->buttons() != Qt::NoButton;
    update();
  }

 private:
  // What the kept picture depends on. Anything further that changes the bar's look must be added
  // here and filled in paintEvent(), or an outdated picture stays on screen; the defaulted
  // comparison then takes it in by itself.
  struct Drawn {
    QRect rect;
    QStyle::State state;
    int minimum = 0, maximum = 0, position = 0, pageStep = 0;
    bool upsideDown = false;
    qint64 palette = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    qreal ratio = 1;
    bool operator==(const Drawn&) const = default;
  };
  QPixmap picture_;
  Drawn drawn_;
  bool pressed_ = false;
};

// The range goes in before the value, because a slider clamps its value to the range it has: 500
// would end as 99 in the default range of 0 to 99. The bar has no parent yet; the area it is given
// to takes ownership.
QScrollBar* cachedLike(QScrollBar& bar) {
  auto* cached = new CachedScrollBar(bar.orientation(), nullptr);
  cached->setRange(bar.minimum(), bar.maximum());
  cached->setSingleStep(bar.singleStep());
  cached->setPageStep(bar.pageStep());
  cached->setValue(bar.value());
  return cached;
}

}  // namespace

void useCachedScrollBars(QAbstractScrollArea& area) {
  area.setHorizontalScrollBar(cachedLike(*area.horizontalScrollBar()));
  area.setVerticalScrollBar(cachedLike(*area.verticalScrollBar()));
  // The bars are asked for again because the area has put the new ones into its holders. The area
  // itself is left out, so that its own background handling stays as it is.
  for (QScrollBar* bar : {area.horizontalScrollBar(), area.verticalScrollBar()})
    if (QWidget* holder = bar->parentWidget(); holder && holder != &area)
      holder->setAutoFillBackground(true);
}

UniformRowView::UniformRowView(QWidget* parent) : QAbstractItemView(parent) {
  // This has to come before the connections below: replacing a bar deletes the old one, and
  // connections made to it would go with it.
  useCachedScrollBars(*this);
  // The bars are new: the item view's own handling of them follows.
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
          &UniformRowView::verticalScrollbarAction);
  connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
          &UniformRowView::horizontalScrollbarAction);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
          &UniformRowView::verticalScrollbarValueChanged);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
          &UniformRowView::horizontalScrollbarValueChanged);
  // The vertical scroll bar counts rows: the top row is always whole.
  setVerticalScrollMode(ScrollPerItem);
  // Per pixel, so that the bar's value can serve as the horizontal offset unchanged.
  setHorizontalScrollMode(ScrollPerPixel);
}

// Removal is followed through the model's signal because the base class's virtual function runs
// before the rows go, when rowCount() still includes them.
void UniformRowView::setModel(QAbstractItemModel* model) {
  if (this->model()) disconnect(this->model(), &QAbstractItemModel::rowsRemoved, this, nullptr);
  QAbstractItemView::setModel(model);
  rowHeight_ = 0;
  if (model)
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex& parent, int first, int) {
              // A removal under another parent says nothing about the rows shown here, so
              // everything from row 0 is refreshed.
              afterRowsChanged(parent == rootIndex() ? first : 0);
            });
}

int UniformRowView::rowCount() const { return model() ? model()->rowCount(rootIndex()) : 0; }

// Measures the first row once and keeps its height and width together. The result is at least 1,
// so callers can divide by it.
int UniformRowView::rowHeight() const {
  if (rowHeight_ > 0) return rowHeight_;
  if (rowCount() == 0 || !itemDelegate()) return std::max(1, fontMetrics().height());
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QSize size = itemDelegate()->sizeHint(option, model()->index(0, 0, rootIndex()));
  rowHeight_ = std::max(1, size.height());
  contentWidth_ = std::max(0, size.width());
  return rowHeight_;
}

int UniformRowView::contentWidth() const {
  // Called for its side effect: it fills contentWidth_ if the row has not been measured.
  rowHeight();
  return rowsFitViewport_ ? 0 : contentWidth_;
}

void UniformRowView::setRowsFitViewport(bool fit) {
  // The flag is set before updateGeometries(), which then sees a content width of 0 and gives the
  // horizontal bar the range 0 to 0, taking any sideways offset back to 0.
  rowsFitViewport_ = fit;
  setHorizontalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  updateGeometries();
  viewport()->update();
}

int UniformRowView::topRow() const { return verticalScrollBar()->value(); }

// With a viewport of 105 pixels and rows of 20 this is 5. The sixth row, partly visible, is not
// counted, so code that needs it goes up to and including topRow() + rowsInView().
int UniformRowView::rowsInView() const { return std::max(1, viewport()->height() / rowHeight()); }

// With rows of 20 and the list at its top, y = -1 gives (-1 - 19) / 20 = -1, where plain division
// would give 0 and take a point above the list for the first row.
int UniformRowView::rowAtY(int y) const {
  const int height = rowHeight();
  const int content = y + verticalOffset();
  // Rounded down also above the first row.
  return content >= 0 ? content / height : (content - height + 1) / height;
}

int UniformRowView::horizontalOffset() const { return horizontalScrollBar()->value(); }

int UniformRowView::verticalOffset() const { return topRow() * rowHeight(); }

bool UniformRowView::isIndexHidden(const QModelIndex&) const { return false; }

// Row 12 with row 10 on top and rows of 20 starts at y = 240 - 200 = 40. The rectangle is not
// clipped, so rows out of view get places outside the viewport.
QRect UniformRowView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.parent() != rootIndex() || index.column() != 0) return {};
  const int height = rowHeight();
  return {-horizontalOffset(), index.row() * height - verticalOffset(),
          std::max(contentWidth(), viewport()->width()), height};
}

void UniformRowView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                 const QList<int>& roles) {
  // The item view finds the place of every changed row to repaint their
  // union; a batch command changes every row, and only those shown need it.
  if (!model() || topLeft.parent() != rootIndex() || bottomRight.parent() != rootIndex()) {
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    return;
  }
  const int first = std::max(topLeft.row(), topRow());
  // The last row includes the one cut off at the bottom edge. If rows 0 to 99,999 change while row
  // 500 is on top and 5 fit, only 500 to 505 are passed on.
  const int last = std::min({bottomRight.row(), topRow() + rowsInView(), rowCount() - 1});
  if (first > last) return;
  QAbstractItemView::dataChanged(model()->index(first, 0, rootIndex()),
                                 model()->index(last, 0, rootIndex()), roles);
}

QModelIndex UniformRowView::indexAt(const QPoint& point) const {
  const int row = rowAtY(point.y());
  if (row < 0 || row >= rowCount()) return {};
  // A row reaches at least to the viewport's right edge, so a click beside a short text still
  // finds it.
  if (point.x() + horizontalOffset() >= std::max(contentWidth(), viewport()->width())) return {};
  return model()->index(row, 0, rootIndex());
}

void UniformRowView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid() || index.parent() != rootIndex()) return;
  const int row = index.row();
  const int top = topRow();
  const int shown = rowsInView();
  int wanted = top;
  switch (hint) {
    case EnsureVisible:
      // A row already whole in view moves nothing. With rows 10 to 14 shown, row 15 asks for top
      // row 11, the smallest move that shows it.
      if (row < top)
        wanted = row;
      else if (row >= top + shown)
        wanted = row - shown + 1;
      break;
    case PositionAtTop:
      wanted = row;
      break;
    case PositionAtBottom:
      wanted = row - shown + 1;
      break;
    case PositionAtCenter:
      wanted = row - shown / 2;
      break;
  }
  // The targets above may lie outside the range, such as row 1 at the bottom of 5, which gives -3;
  // the bar clamps them.
  verticalScrollBar()->setValue(wanted);
}

QModelIndex UniformRowView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
  const int rows = rowCount();
  if (rows == 0) return {};
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return model()->index(0, 0, rootIndex());
  int row = current.row();
  switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
      --row;
      break;
    case MoveDown:
    case MoveNext:
      ++row;
      break;
    case MovePageUp:
      row -= rowsInView();
      break;
    case MovePageDown:
      row += rowsInView();
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = rows - 1;
      break;
    case MoveLeft:
    case MoveRight:
      break;
  }
  // Steps past either end stop there: page up from row 3 with 5 in view gives -2, hence row 0.
  return model()->index(std::clamp(row, 0, rows - 1), 0, rootIndex());
}

void UniformRowView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  const int rows = rowCount();
  if (!selectionModel() || rows == 0) return;
  // A drag upwards or to the left can hand over a rectangle with its corners swapped.
  const QRect area = rect.normalized();
  const int first = rowAtY(area.top());
  const int last = rowAtY(area.bottom());
  if (last < 0 || first >= rows) {
    // The command still runs with nothing selected, so one that clears first does clear when the
    // rectangle misses all rows.
    selectionModel()->select(QItemSelection(), command);
    return;
  }
  const QItemSelection selection(model()->index(std::max(first, 0), 0, rootIndex()),
                                 model()->index(std::min(last, rows - 1), 0, rootIndex()));
  selectionModel()->select(selection, command);
}

QRegion UniformRowView::visualRegionForSelection(const QItemSelection& selection) const {
  // Only what can be seen: a selection of every row is one rectangle.
  const int firstShown = topRow();
  const int lastShown = firstShown + rowsInView();
  QRegion region;
  for (const QItemSelectionRange& range : selection) {
    if (!range.isValid() || range.parent() != rootIndex()) continue;
    const int first = std::max(range.top(), firstShown);
    const int last = std::min(range.bottom(), lastShown);
    if (first > last) continue;
    const QRect top = visualRect(model()->index(first, 0, rootIndex()));
    const QRect bottom = visualRect(model()->index(last, 0, rootIndex()));
    region += top.united(bottom);
  }
  return region;
}

void UniformRowView::updateGeometries() {
  const int rows = rowCount();
  const int shown = rowsInView();
  // The highest value puts the last row at the bottom: 100 rows with 5 in view give 95. Narrowing
  // the range also pulls the value back when rows at the end were removed.
  verticalScrollBar()->setRange(0, std::max(0, rows - shown));
  verticalScrollBar()->setPageStep(shown);
  verticalScrollBar()->setSingleStep(1);
  const int width = viewport()->width();
  horizontalScrollBar()->setRange(0, std::max(0, contentWidth() - width));
  horizontalScrollBar()->setPageStep(width);
  horizontalScrollBar()->setSingleStep(std::max(1, rowHeight()));
  QAbstractItemView::updateGeometries();
}

// Both rowHeight() and paintEvent() take their option from here, so a row is measured with the
// same icon size it is painted with.
void UniformRowView::initViewItemOption(QStyleOptionViewItem* option) const {
  QAbstractItemView::initViewItemOption(option);
  // Drawn as a list view draws its rows: icons of a list's size, and the
  // whole row of a selected entry marked, its icon included.
  if (!iconSize().isValid()) {
    const int size = style()->pixelMetric(QStyle::PM_ListViewIconSize, nullptr, this);
    option->decorationSize = QSize(size, size);
  }
  option->showDecorationSelected = true;
}

// Moving the bar from row 10 to row 12 hands in dy = -2, which becomes -40 pixels with rows of 20.
void UniformRowView::scrollContentsBy(int dx, int dy) {
  // The vertical scroll bar counts rows; the viewport moves by pixels.
  QAbstractItemView::scrollContentsBy(dx, dy * rowHeight());
}

void UniformRowView::paintEvent(QPaintEvent* event) {
  const int rows = rowCount();
  if (rows == 0) return;
  QPainter painter(viewport());
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QStyle::State state = option.state;
  const bool enabled = (state & QStyle::State_Enabled) != 0;
  const QModelIndex current = currentIndex();
  const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
  const QItemSelectionModel* selections = selectionModel();
  const int first = std::max(0, rowAtY(event->rect().top()));
  const int last = std::min(rows - 1, rowAtY(event->rect().bottom()));
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = model()->index(row, 0, rootIndex());
    option.rect = visualRect(index);
    // One option serves all rows, so the state starts afresh for each; otherwise the selected or
    // focus mark of one row would carry over to the next.
    option.state = state;
    if (selections && selections->isSelected(index)) option.state |= QStyle::State_Selected;
    if (enabled) {
      QPalette::ColorGroup group = QPalette::Normal;
      if (!(model()->flags(index) & Qt::ItemIsEnabled)) {
        option.state &= ~QStyle::State_Enabled;
        group = QPalette::Disabled;
      }
      // Set for enabled rows too, since the palette would otherwise keep the disabled group of an
      // earlier row.
      option.palette.setCurrentColorGroup(group);
    }
    if (focus && index == current) option.state |= QStyle::State_HasFocus;
    itemDelegateForIndex(index)->paint(&painter, option, index);
  }
}

void UniformRowView::changeEvent(QEvent* event) {
  QAbstractItemView::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    rowHeight_ = 0;
    updateGeometries();
  }
}

void UniformRowView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  afterRowsChanged(parent == rootIndex() ? start : 0);
}

void UniformRowView::reset() {
  QAbstractItemView::reset();
  // Cleared before the call below, which measures the new first row while setting the ranges.
  rowHeight_ = 0;
  afterRowsChanged(0);
}

void UniformRowView::afterRowsChanged(int firstRow) {
  if (rowCount() == 0) rowHeight_ = 0;
  // This comes before the top row is read, because a shorter range may have moved it.
  updateGeometries();
  // Rows above the first one inserted or removed stay where they are.
  const int top = std::max(0, (firstRow - topRow()) * rowHeight());
  // With row 10 on top and rows of 20, a change at row 12 repaints from y = 40 down, and one at
  // row 3 repaints everything. A change below the viewport only adjusts the scroll bars.
  if (top < viewport()->height())
    viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
}

}  // namespace corvilen
