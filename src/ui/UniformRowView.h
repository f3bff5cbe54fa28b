// A list view for long lists whose rows all have one height. Where a row
// sits, which row lies under a point and how far the list scrolls are
// arithmetic on the row's number, so that inserting or removing a row among
// 100,000 costs no more than among ten. (QListView lays every row out again
// after each insertion or removal, and keeps a position per row.)
#pragma once

#include <QAbstractItemView>

namespace corvilen {

// Qt lays an area's scroll bars out again whenever one's range changes or a
// text box takes a new text, and that raises both, which repaints them; and
// their holders are see-through, so the frames and group boxes behind were
// painted again too. This gives the area bars that keep their last picture
// (drawn again only when what they show changed) in holders that fill
// themselves (the bars cover them whole), so such a repaint costs a copy.
void useCachedScrollBars(QAbstractScrollArea& area);

class UniformRowView : public QAbstractItemView {
  Q_OBJECT
 public:
  explicit UniformRowView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;

  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;

  // The height every row has, from the delegate's size of the first row.
  int rowHeight() const;
  // Rows as wide as the viewport, with no sideways scrolling: a longer row
  // ends in the view's elide mark at the edge (its tooltip can say it whole).
  // Otherwise the rows are as wide as the first one, which scrolls into view.
  void setRowsFitViewport(bool fit);
  // The first row shown at the top of the view.
  int topRow() const;

 protected:
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex& index) const override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void updateGeometries() override;
  void initViewItemOption(QStyleOptionViewItem* option) const override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void reset() override;
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;

 private:
  int rowCount() const;
  // Rows that fit whole in the viewport (at least one).
  int rowsInView() const;
  // The row at a height in the viewport's coordinates, not clamped.
  int rowAtY(int y) const;
  int contentWidth() const;
  // Rows from firstRow on moved or changed.
  void afterRowsChanged(int firstRow);

  mutable int rowHeight_ = 0;  // 0 until measured
  mutable int contentWidth_ = 0;
  bool rowsFitViewport_ = false;
};

}  // namespace corvilen
