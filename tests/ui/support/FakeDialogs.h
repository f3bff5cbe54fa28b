// Answers the window's message boxes and file dialogs in tests, and records
// what was shown.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "Dialogs.h"
#include "MainWindow.h"

struct ShownMessage {
  QString text;
  QString caption;  // empty for the standard error box
  bool isError = false;
};

class FakeDialogs : public corvilen::Dialogs {
 public:
  // Answers, taken in order; a dialog with no answer queued is cancelled.
  std::deque<QString> openAnswers;
  std::deque<QString> saveAnswers;
  std::deque<corvilen::UnappliedChoice> applyAnswers;
  // Answers of the save dialogs that report the chosen filter.
  std::deque<SaveChoice> filteredSaveAnswers;
  QStringList saveStarts;  // where each of those dialogs started

  std::vector<ShownMessage> messages;
  QStringList fileDialogFilters;
  QStringList fileDialogFolders;  // where each file dialog started
  int applyQuestions = 0;
  int modalShown = 0;
  std::vector<QUrl> openedUrls;

  void warning(QWidget*, const QString& text, const QString& caption) override {
    messages.push_back({text, caption, false});
  }
  void error(QWidget*, const QString& text) override {
    messages.push_back({text, QString(), true});
  }
  QString openFileName(QWidget*, const QString& filter, const QString& directory) override {
    fileDialogFilters << filter;
    fileDialogFolders << directory;
    return take(openAnswers);
  }
  // Runs while the user chooses where to save, as the user's other programs
  // might.
  std::function<void()> whileSaving;
  QString saveFileName(QWidget*, const QString& filter, const QString& directory) override {
    fileDialogFilters << filter;
    fileDialogFolders << directory;
    if (whileSaving) whileSaving();
    return take(saveAnswers);
  }
  SaveChoice saveFileNameWithFilter(QWidget*, const QString& start,
                                    const QStringList& filters) override {
    fileDialogFilters << filters.join(";;");
    saveStarts << start;
    if (filteredSaveAnswers.empty()) return {};
    SaveChoice answer = filteredSaveAnswers.front();
    filteredSaveAnswers.pop_front();
    return answer;
  }
  corvilen::UnappliedChoice askApplyChanges(QWidget*) override {
    ++applyQuestions;
    if (applyAnswers.empty()) return corvilen::UnappliedChoice::Cancel;
    const auto answer = applyAnswers.front();
    applyAnswers.pop_front();
    return answer;
  }
  // Answers for modal dialogs, in turn: each fills in the dialog's controls
  // and returns its result. Without one, a dialog is accepted as it opens.
  std::deque<std::function<int(QDialog*)>> modalAnswers;
  int showModal(QDialog* dialog) override {
    ++modalShown;
    if (modalAnswers.empty()) return QDialog::Accepted;
    const std::function<int(QDialog*)> answer = modalAnswers.front();
    modalAnswers.pop_front();
    return answer(dialog);
  }
  void openUrl(const QUrl& url) override { openedUrls.push_back(url); }

  // Import's questions: numbers asked for (cancelled when none is queued)
  // and consents (refused when none is queued); what was asked is kept.
  std::deque<double> numberAnswers;
  std::deque<bool> confirmAnswers;
  QStringList questions;
  // Runs while a number is asked, as the user's other programs might.
  std::function<void()> whileAskingNumber;
  std::optional<double> askNumber(QWidget*, const QString&, const QString& text, double suggested,
                                  double, double, int) override {
    questions << text + QString(" [%1]").arg(suggested);
    if (whileAskingNumber) whileAskingNumber();
    if (numberAnswers.empty()) return std::nullopt;
    const double answer = numberAnswers.front();
    numberAnswers.pop_front();
    return answer;
  }
  bool confirm(QWidget*, const QString& text, const QString&, const QString& goAhead) override {
    questions << text + " [" + goAhead + "]";
    if (confirmAnswers.empty()) return false;
    const bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
  }

  // Choices from a combo: each answer is the text chosen or typed; without
  // one queued the combo is accepted as it opens (items[current]). What was
  // offered is kept, the item it started at in brackets.
  std::deque<std::optional<QString>> choiceAnswers;
  QStringList choiceQuestions;
  std::optional<QString> askChoice(QWidget*, const QString&, const QString& text,
                                   const QStringList& items, int current) override {
    choiceQuestions << text + " [" + items.value(current) + "]";
    if (choiceAnswers.empty()) return items.value(current);
    const std::optional<QString> answer = choiceAnswers.front();
    choiceAnswers.pop_front();
    return answer;
  }

  // Recovery: the answers to "Restore them?" (Later when none is queued) and
  // to the list of copies at start (Later when none is queued); what was
  // asked and offered is kept.
  std::deque<corvilen::RestoreChoice> restoreAnswers;
  QStringList restoreQuestions;
  corvilen::RestoreChoice askRestore(QWidget*, const QString& text) override {
    restoreQuestions << text;
    if (restoreAnswers.empty()) return corvilen::RestoreChoice::Later;
    const auto answer = restoreAnswers.front();
    restoreAnswers.pop_front();
    return answer;
  }
  std::deque<corvilen::RecoveredCopyChoice> recoveredCopyAnswers;
  std::vector<std::vector<corvilen::RecoveredCopyRow>> recoveredCopyLists;
  corvilen::RecoveredCopyChoice chooseRecoveredCopy(
      QWidget*, const std::vector<corvilen::RecoveredCopyRow>& rows) override {
    recoveredCopyLists.push_back(rows);
    if (recoveredCopyAnswers.empty()) return {};
    const auto answer = recoveredCopyAnswers.front();
    recoveredCopyAnswers.pop_front();
    return answer;
  }

  int errorCount() const {
    int count = 0;
    for (const auto& message : messages) count += message.isError ? 1 : 0;
    return count;
  }

 private:
  static QString take(std::deque<QString>& answers) {
    if (answers.empty()) return QString();
    QString answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// Settings (the preview's state, its videos) go to a folder of the test
// program's own, never the user's; in effect before the window reads them.
struct SettingsTestMode {
  SettingsTestMode();
};

// A main window with a FakeDialogs installed, shown (so it is locked as at
// start-up), without the recent scripts and window place an earlier window
// left. Owns both.
struct TestWindow {
  SettingsTestMode settingsTestMode;
  const std::unique_ptr<corvilen::MainWindow> owned = corvilen::makeMainWindow();
  corvilen::MainWindow& form = *owned;
  FakeDialogs* dialogs;
  TestWindow();
};
