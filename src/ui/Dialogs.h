// Every message box and file dialog of the windows goes through here, so that
// tests can answer them.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace corvilen {

enum class UnappliedChoice { Apply, Discard, Cancel };
// The answer to a recovery copy found at Open; Later when the box is closed
// without a choice (the copy stays for next time).
enum class RestoreChoice { Restore, Discard, Later };

// One recovery copy offered at start: its script, when the copy was taken,
// how many events it changes, and whether the script is still there.
struct RecoveredCopyRow {
  QString script;
  QString time;
  int changedEvents = 0;
  bool scriptExists = true;
};
struct RecoveredCopyChoice {
  enum class Action { Restore, SaveAs, Discard, Later };
  Action action = Action::Later;
  int row = -1;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A modal box with a warning icon and one OK button.
  virtual void warning(QWidget* parent, const QString& text, const QString& caption) = 0;
  // The standard error box for an error that no operation handles itself.
  virtual void error(QWidget* parent, const QString& text) = 0;
  // The chosen file's full path; an empty string when the user cancels. The
  // dialog starts in directory (the working directory when it is empty); a
  // file name in it is offered as the name.
  virtual QString openFileName(QWidget* parent, const QString& filter,
                               const QString& directory = QString()) = 0;
  virtual QString saveFileName(QWidget* parent, const QString& filter,
                               const QString& directory = QString()) = 0;
  // A save dialog that starts at start (a folder, or a file name in it) and
  // offers filters; the chosen path (empty when the user cancels) and the
  // filter the user picked. It asks before replacing a file.
  struct SaveChoice {
    QString path;
    QString filter;
  };
  // By default the plain save dialog, with the filter read off the chosen
  // name's extension (the first filter when none matches).
  virtual SaveChoice saveFileNameWithFilter(QWidget* parent, const QString& start,
                                            const QStringList& filters);
  // A number asked for, starting at suggested; nullopt when the user
  // cancels. By default the real input box.
  virtual std::optional<double> askNumber(QWidget* parent, const QString& caption,
                                          const QString& text, double suggested, double minimum,
                                          double maximum, int decimals);
  // A question with a button that goes ahead (its caption given) and Cancel;
  // true to go ahead. By default the real message box.
  virtual bool confirm(QWidget* parent, const QString& text, const QString& caption,
                       const QString& goAhead);
  // One of items chosen in a combo, which the user may also type into;
  // starts at items[current]; nullopt when the user cancels. By default the
  // real input box.
  virtual std::optional<QString> askChoice(QWidget* parent, const QString& caption,
                                           const QString& text, const QStringList& items,
                                           int current);
  // "Apply changes to script?" with Apply, Discard and Cancel.
  virtual UnappliedChoice askApplyChanges(QWidget* parent) = 0;
  // text with the buttons "Restore" and "Discard". By default the real box.
  virtual RestoreChoice askRestore(QWidget* parent, const QString& text);
  // The recovery copies a crash left, in a list (script, time, changed
  // events): the one chosen and what to do with it. By default the real
  // dialog (RecoveryDialog.cpp).
  virtual RecoveredCopyChoice chooseRecoveredCopy(QWidget* parent,
                                                  const std::vector<RecoveredCopyRow>& rows);
  // Shows a window modally; its result is the dialog's.
  virtual int showModal(QDialog* dialog) = 0;
  // Hands a mailto: link or a web page to the desktop; a failure is not reported.
  virtual void openUrl(const QUrl& url) = 0;
};

// The real boxes and dialogs.
class QtDialogs : public Dialogs {
 public:
  void warning(QWidget* parent, const QString& text, const QString& caption) override;
  void error(QWidget* parent, const QString& text) override;
  QString openFileName(QWidget* parent, const QString& filter,
                       const QString& directory = QString()) override;
  QString saveFileName(QWidget* parent, const QString& filter,
                       const QString& directory = QString()) override;
  SaveChoice saveFileNameWithFilter(QWidget* parent, const QString& start,
                                    const QStringList& filters) override;
  UnappliedChoice askApplyChanges(QWidget* parent) override;
  int showModal(QDialog* dialog) override;
  void openUrl(const QUrl& url) override;
};

}  // namespace corvilen
