// The visible event list: a list view over the display entries, kept as 8-bit
// strings and decoded only when a row is painted, so that 100,000 entries
// open, scroll and change quickly.
#pragma once

#include <QAbstractListModel>
#include <functional>
#include <string>
#include <vector>

#include "UniformRowView.h"

namespace corvilen {

class ScriptDocument;

// The document's display entries as a list model: it reads the document and
// passes on the document's row signals, so that a change repaints its rows.
class DisplayListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit DisplayListModel(const ScriptDocument& document, QObject* parent = nullptr);

  QModelIndex index(int row, int column = 0,
                    const QModelIndex& parent = QModelIndex()) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // The mark (DecorationRole) and tooltip of a row, from the checks; none
  // until set.
  using RowNotes = std::function<QVariant(int row, int role)>;
  void setRowNotes(RowNotes notes) { notes_ = std::move(notes); }
  // Whether a row's event waits for its translation: such a row has a
  // background of its own, says so in its tooltip and answers
  // UntranslatedRole with true. Asked only for the rows painted.
  using RowMark = std::function<bool(int row)>;
  void setUntranslated(RowMark untranslated) { untranslated_ = std::move(untranslated); }
  static constexpr int UntranslatedRole = Qt::UserRole + 1;

  // Read-outs of the entries as they stand, for tests and checks.
  std::vector<std::string> entries() const;
  int count() const;
  // Throws ListIndexError for an index outside the list.
  std::string at(int index) const;

 private:
  const ScriptDocument& document_;
  RowNotes notes_;
  RowMark untranslated_;
};

// The list view with a VCL-like selected index. Setting the index from code
// runs nothing; a change of the current row by the user emits userSelected().
class TListBox : public UniformRowView {
  Q_OBJECT
 public:
  TListBox(const ScriptDocument& document, QWidget* parent = nullptr);

  // Horizontal scroll range of the list, in pixels.
  static constexpr int kScrollWidth = 2500;

  DisplayListModel& items() { return model_; }
  const DisplayListModel& items() const { return model_; }
  int ItemIndex() const;
  // Selects index alone (clearing a selection of several rows) and makes it
  // current.
  void setItemIndex(int index);
  // The selected rows, ascending (Ctrl-click, Shift-click, Shift+arrows
  // select several); the current row stays the one clicked last and is the
  // only one the editing commands use.
  std::vector<int> selectedRows() const;

 signals:
  void userSelected();
  // The selected row changed, by the user or from code; sent before
  // userSelected, so that its handler already sees the new row.
  void itemIndexChanged();
  void mouseDown(Qt::MouseButton button, QPoint position);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  DisplayListModel model_;
  bool settingFromCode_ = false;
  // A press or key makes a row current before it selects it; the user's
  // choice is announced once both are done.
  bool pressing_ = false;
  bool choicePending_ = false;
  void announceChoice();
};

}  // namespace corvilen
