// The visible event list: a list view over the display entries, kept as 8-bit
// strings and decoded only when a row is painted, so that 100,000 entries
// open, scroll and change quickly.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <string>
#include <vector>

namespace corvilen {

class DisplayListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  QModelIndex index(int row, int column = 0,
                    const QModelIndex& parent = QModelIndex()) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const std::vector<std::string>& entries() const { return entries_; }
  int count() const { return static_cast<int>(entries_.size()); }
  // Throws ListIndexError for an index outside the list.
  const std::string& at(int index) const;
  void set(int index, std::string entry);
  void insert(int index, std::string entry);
  void append(std::string entry);
  void remove(int index);
  void reset(std::vector<std::string> entries);

 private:
  std::vector<std::string> entries_;
};

// The list view with a VCL-like selected index. Setting the index from code
// runs nothing; a change of the current row by the user emits userSelected().
class TListBox : public QListView {
  Q_OBJECT
 public:
  explicit TListBox(QWidget* parent = nullptr);

  // Horizontal scroll range of the list, in pixels.
  static constexpr int kScrollWidth = 2500;

  DisplayListModel& items() { return model_; }
  const DisplayListModel& items() const { return model_; }
  int ItemIndex() const;
  void setItemIndex(int index);

 signals:
  void userSelected();
  void mouseDown(Qt::MouseButton button, QPoint position);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;

 private:
  DisplayListModel model_;
  bool settingFromCode_ = false;
};

}  // namespace corvilen
