/*
 * Ties one optional spell checker to the language menu, the underlines in the text box, the
 * context menu and the check dialog. Opening a script or choosing a language replaces the checker,
 * and no checker means that spelling is off. A check runs as a loop through the dialog's signals:
 * the walk finds a misspelling, the dialog shows it, and the handler of the user's answer moves
 * the walk on or changes the checker's verdict before asking for the next one. The chosen language
 * and the ignored words are kept in the settings under a key made from the script's path.
 */
#include "SpellingCommands.h"

#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QTextCursor>
#include <algorithm>

#include "AppSettings.h"
#include "Dialogs.h"
#include "EventEditor.h"
#include "ScriptDocument.h"
#include "SpellCheckDialog.h"
#include "SpellHighlighter.h"
#include "TextSearch.h"
#include "VclControls.h"

namespace corvilen {

namespace {

// Both groups hold one entry per script, named group/key with the key that scriptSettingsKey makes
// from the path.
const char* const kLanguageGroup = "SpellLanguage";
const char* const kIgnoredGroup = "SpellIgnored";
// The stored choice of no spelling, as opposed to no choice made yet.
const char* const kNoLanguage = "none";
// The language last chosen for any script: the default of a script that has
// no choice of its own.
const char* const kLastChoice = "Spelling/lastLanguage";

// How to get a dictionary for the desktop's language, as a sentence; empty
// when the desktop names no language.
QString howToInstall(const QString& language) {
  if (language.isEmpty()) return {};
  return QString("\"sudo apt install %1\" installs one for %2 [%3].")
      .arg(dictionaryPackage(language), languageCaption(language), language);
}

}  // namespace

// No checker exists yet, so the first fill of the menu ticks None; spelling starts with
// scriptOpened or a choice from the menu.
SpellingCommands::SpellingCommands(Host host) : host_(std::move(host)) {
  highlighter_ = new SpellHighlighter(host_.text.document());
  fillLanguageMenu(installedDictionaries());
  // A dictionary installed while the program runs is offered from then on.
  QObject::connect(&host_.languages, &QMenu::aboutToShow, &host_.window,
                   [this] { lookForDictionaries(); });
}

void SpellingCommands::fillLanguageMenu(std::vector<Dictionary> dictionaries) {
  dictionaries_ = std::move(dictionaries);
  // Deleting the group does not delete its entries; clear() does, as the menu owns them. On the
  // first call group_ is null and the delete does nothing.
  delete group_;
  host_.languages.clear();
  group_ = new QActionGroup(&host_.window);
  group_->setExclusive(true);
  const auto addLanguage = [&](const QString& language, const QString& caption) {
    QAction* entry = host_.languages.addAction(caption);
    entry->setObjectName(language.isEmpty() ? QString("SpellLanguageNone")
                                            : "SpellLanguage_" + language);
    entry->setCheckable(true);
    // showSpellingLanguage finds the entry to tick by this value, which is empty for None just as
    // spellingLanguage() is empty without a checker.
    entry->setData(language);
    group_->addAction(entry);
    // The handler copies language because it runs long after this call, when the dictionary the
    // reference came from may have been replaced.
    QObject::connect(entry, &QAction::triggered, &host_.window, [this, language] {
      host_.guarded([&] { chooseSpellingLanguage(language); });
    });
  };
  addLanguage({}, "None");
  host_.languages.addSeparator();
  for (const Dictionary& dictionary : dictionaries_)
    addLanguage(dictionary.language,
                QString("%1 [%2]").arg(languageCaption(dictionary.language), dictionary.language));
  // The new entries all start unticked, so the tick has to be set again after each fill.
  showSpellingLanguage();
}

bool SpellingCommands::lookForDictionaries() {
  std::vector<Dictionary> found = installedDictionaries();
  const auto same = [](const Dictionary& a, const Dictionary& b) {
    return a.language == b.language && a.affixPath == b.affixPath && a.wordsPath == b.wordsPath;
  };
  // With both ends given, std::equal also returns false for lists of different length, so an added
  // or removed dictionary counts as a change. An unchanged list leaves the menu's entries alone.
  if (std::equal(found.begin(), found.end(), dictionaries_.begin(), dictionaries_.end(), same))
    return false;
  fillLanguageMenu(std::move(found));
  return true;
}

SpellingCommands::~SpellingCommands() = default;

// The language is read from the checker and not stored beside it, so a dictionary that failed to
// open reads as spelling off.
QString SpellingCommands::spellingLanguage() const {
  return checker_ ? checker_->language() : QString();
}

void SpellingCommands::showSpellingLanguage() {
  const QString language = spellingLanguage();
  // setChecked does not emit triggered, so ticking an entry here does not choose its language
  // again. The separator is not checkable and is passed over.
  for (QAction* entry : host_.languages.actions())
    if (entry->isCheckable()) entry->setChecked(entry->data().toString() == language);
}

void SpellingCommands::useSpellingLanguage(const QString& language) {
  checker_.reset();
  // An empty language is the choice of None: no checker is opened and no warning is shown.
  if (!language.isEmpty()) {
    QString error;
    if (const std::optional<Dictionary> dictionary = findDictionary(dictionaries_, language))
      checker_ = SpellChecker::open(*dictionary, &error);
    else
      error =
          QString("No dictionary for %1 is installed. %2").arg(language, howToInstall(language));
    // Both failures end here, a language without a dictionary and a dictionary that does not open,
    // each with its own text in error.
    if (!checker_) host_.dialogs().warning(&host_.window, error, "Caution!");
  }
  // A script that was never saved has no path, hence no stored list to read.
  if (checker_ && !host_.document.path().isEmpty()) {
    checker_->setIgnoredWords(
        openSettings()
            ->value(QString("%1/%2").arg(kIgnoredGroup, scriptSettingsKey(host_.document.path())))
            .toStringList());
  }
  highlighter_->setChecker(checker_.get());
  // A click has already ticked its entry. If the dictionary could not be opened, this moves the
  // tick back to None.
  showSpellingLanguage();
}

void SpellingCommands::chooseSpellingLanguage(const QString& language) {
  useSpellingLanguage(language);
  const QString stored = language.isEmpty() ? QString(kNoLanguage) : language;
  const auto settings = openSettings();
  // Without a path the choice is kept only as the last one made.
  if (!host_.document.path().isEmpty())
    settings->setValue(
        QString("%1/%2").arg(kLanguageGroup, scriptSettingsKey(host_.document.path())), stored);
  settings->setValue(kLastChoice, stored);
}

QString SpellingCommands::languageForScript() const {
  // The script's own choice, else the last one made, else the desktop's
  // language (or another country's dictionary of it).
  const auto settings = openSettings();
  for (const QString& stored :
       {settings
            ->value(QString("%1/%2").arg(kLanguageGroup, scriptSettingsKey(host_.document.path())))
            .toString(),
        settings->value(kLastChoice).toString()}) {
    // A stored "none" ends the search instead of falling through: a script switched off stays off
    // even when the last choice was en_US.
    if (stored == kNoLanguage) return {};
    // A stored language whose dictionary is gone is passed over. With de_DE stored for the script
    // but not installed, and en_US as the last choice and installed, the result is en_US.
    if (!stored.isEmpty() && findDictionary(dictionaries_, stored)) return stored;
  }
  return desktopDefault();
}

void SpellingCommands::scriptOpened() {
  const QString language = languageForScript();
  // The checker is renewed even when the language stays the same, because its ignored words belong
  // to the former script. Only when spelling was off and stays off is there nothing to do.
  if (language != spellingLanguage() || checker_) useSpellingLanguage(language);
  // The word in the dialog was found in the script that was open before.
  if (dialog_ != nullptr) dialog_->close();
}

void SpellingCommands::ignoreWordInScript(const QString& word) {
  checker_->ignoreAll(word);
  if (!host_.document.path().isEmpty()) {
    // The whole list is written each time, to the entry that useSpellingLanguage reads when the
    // script is opened again.
    openSettings()->setValue(
        QString("%1/%2").arg(kIgnoredGroup, scriptSettingsKey(host_.document.path())),
        checker_->ignoredWords());
  }
  // The text has not changed, only the verdict on a word, so the underlines must be asked for
  // anew.
  highlighter_->rehighlight();
}

void SpellingCommands::addWordToDictionary(const QString& word) {
  QString error;
  if (!checker_->addToUserDictionary(word, &error))
    host_.dialogs().warning(&host_.window, error, "Caution!");
  highlighter_->rehighlight();
}

void SpellingCommands::correctWord(int event, const SpellingWord& word,
                                   const QString& replacement) {
  if (!host_.report(host_.editing.correctWord(event, word, replacement))) return;
  // The editor is loaded again only if it shows the corrected event.
  if (event == host_.document.eventSelection()) host_.loadCurrentEvent();
}

void SpellingCommands::showTextMenu(const QPoint& position) {
  std::vector<QAction*> added;
  if (checker_ && host_.text.isEnabled()) {
    // position is in the viewport's coordinates, as cursorForPosition expects; popup needs it
    // mapped to the screen.
    const int at = host_.text.cursorForPosition(position).position();
    if (const SpellingWord* word = wordAt(highlighter_->misspelled(), at)) {
      // The word and the event are copied into the handlers, which run after this function has
      // returned. A suggestion thus corrects the event that was clicked.
      const SpellingWord clicked = *word;
      const int event = host_.document.eventSelection();
      for (const QString& suggestion : checker_->suggestions(clicked.text, 8)) {
        auto* entry = new QAction(suggestion, &host_.textMenu);
        entry->setObjectName("SpellSuggestion");
        QFont bold = entry->font();
        bold.setBold(true);
        entry->setFont(bold);
        QObject::connect(entry, &QAction::triggered, &host_.window,
                         [this, event, clicked, suggestion] {
                           host_.guarded([&] { correctWord(event, clicked, suggestion); });
                         });
        added.push_back(entry);
      }
      auto* add = new QAction("Add to dictionary", &host_.textMenu);
      add->setObjectName("AddToDictionary");
      QObject::connect(add, &QAction::triggered, &host_.window, [this, clicked] {
        host_.guarded([&] { addWordToDictionary(clicked.text); });
      });
      auto* ignore = new QAction("Ignore all", &host_.textMenu);
      ignore->setObjectName("IgnoreAll");
      QObject::connect(ignore, &QAction::triggered, &host_.window, [this, clicked] {
        host_.guarded([&] { ignoreWordInScript(clicked.text); });
      });
      auto* line = new QAction(&host_.textMenu);
      line->setSeparator(true);
      added.insert(added.end(), {add, ignore, line});
    }
  }
  // Inserting each entry before the same old first entry keeps their order: suggestions, add,
  // ignore, separator, then the usual menu. With an empty menu top is null and insertAction
  // appends.
  QAction* top = host_.textMenu.actions().isEmpty() ? nullptr : host_.textMenu.actions().front();
  for (QAction* entry : added) host_.textMenu.insertAction(top, entry);
  // The spelling entries belong to this one showing of the menu.
  QObject::connect(
      &host_.textMenu, &QMenu::aboutToHide, &host_.window,
      [added] {
        // The menu can hide before the chosen entry emits triggered, so deletion waits for the
        // event loop. The single-shot connection keeps a later hiding from using these pointers
        // again.
        for (QAction* entry : added) entry->deleteLater();
      },
      Qt::SingleShotConnection);
  host_.textMenu.popup(host_.text.viewport()->mapToGlobal(position));
}

// --- Check spelling ---------------------------------------------------------

QString SpellingCommands::desktopDefault() const {
  return installedLanguageFor(dictionaries_, desktopLanguage());
}

void SpellingCommands::CheckSpelling1Click() {
  // A dictionary installed since the script was opened is taken as Open
  // would have taken it.
  if (!checker_) {
    // This comes first because languageForScript considers only the languages in dictionaries_.
    lookForDictionaries();
    if (const QString language = languageForScript(); !language.isEmpty())
      useSpellingLanguage(language);
  }
  if (!checker_) {
    // What is missing, and how to get it: a dictionary for the desktop's
    // language, or only the choice of one.
    const QString desktop = desktopLanguage();
    // Also true when the desktop names no language, since there is then no particular dictionary
    // to recommend.
    const bool desktopHasOne = desktop.isEmpty() || !desktopDefault().isEmpty();
    QString text;
    if (dictionaries_.empty())
      text = "No spelling dictionary is installed. " +
             howToInstall(desktop.isEmpty() ? QString("en_US") : desktop);
    else if (desktopHasOne)
      text = "Choose a language under Edit, Spelling language first.";
    else
      text = QString(
                 "No dictionary for %1 is installed. %2\n\nOr choose one of the installed "
                 "languages under Edit, Spelling language.")
                 .arg(desktop, howToInstall(desktop));
    host_.dialogs().warning(&host_.window, text, "Check spelling");
    return;
  }
  // The dialog is made on the first check and kept. Connecting its signals on every check would
  // run each answer several times.
  if (dialog_ == nullptr) {
    dialog_ = new SpellCheckDialog(&host_.window);
    // Turns a member function into a guarded handler; this and action are copied because the
    // handler outlives the call.
    const auto run = [this](void (SpellingCommands::*action)()) {
      return [this, action] { host_.guarded([&] { (this->*action)(); }); };
    };
    QWidget* window = &host_.window;
    QObject::connect(dialog_, &SpellCheckDialog::replaceClicked, window,
                     run(&SpellingCommands::spellReplace));
    QObject::connect(dialog_, &SpellCheckDialog::replaceAllClicked, window,
                     run(&SpellingCommands::spellReplaceAll));
    QObject::connect(dialog_, &SpellCheckDialog::ignoreClicked, window,
                     run(&SpellingCommands::spellIgnore));
    QObject::connect(dialog_, &SpellCheckDialog::ignoreAllClicked, window,
                     run(&SpellingCommands::spellIgnoreAll));
    QObject::connect(dialog_, &SpellCheckDialog::addClicked, window,
                     run(&SpellingCommands::spellAdd));
  }
  // Starting the command again while the dialog is open restarts the walk at the selected event.
  walk_.begin(host_.document.eventSelection());
  dialog_->show();
  dialog_->raise();
  showNextMisspelling();
}

void SpellingCommands::showNextMisspelling() {
  // Misspellings are asked of the checker at each step, so a word just ignored or added drops out
  // without a list to update.
  const auto& shown = walk_.next(
      host_.document, [this](const QString& text) { return checker_->misspellings(text); });
  if (!shown) {
    dialog_->showDone("The spelling check is complete.");
    return;
  }
  const auto& [event, word] = *shown;
  // The word's positions count in its own event's text, so that event must be in the editor before
  // the word is selected.
  if (event != host_.document.eventSelection()) {
    host_.selectDisplayRow(event);
    host_.loadCurrentEvent();
  }
  QTextCursor cursor(host_.text.document());
  cursor.setPosition(word.start());
  cursor.setPosition(word.end(), QTextCursor::KeepAnchor);
  host_.text.setTextCursor(cursor);
  dialog_->showWord(event, host_.editing.editorText(event), word,
                    checker_->suggestions(word.text, 8));
}

void SpellingCommands::spellReplace() {
  if (!walk_.shown()) return;
  const auto [event, word] = *walk_.shown();
  const QString replacement = dialog_->replacement();
  correctWord(event, word, replacement);
  // The walk goes on behind the new text: a word at 10 replaced by five characters continues at
  // 15, so the replacement itself is not checked.
  walk_.goOnAt(event, word.start() + static_cast<int>(replacement.size()));
  showNextMisspelling();
}

void SpellingCommands::spellReplaceAll() {
  if (!walk_.shown()) return;
  const auto [event, word] = *walk_.shown();
  const QString replacement = dialog_->replacement();
  const Outcome outcome = host_.editing.correctEverywhere(word.text, replacement);
  // Unchanged goes on to the next word; any other outcome that report turns down leaves the dialog
  // on this one.
  if (!host_.report(outcome) && outcome.kind != Outcome::Kind::Unchanged) return;
  if (host_.document.eventSelection() >= 0) host_.loadCurrentEvent();
  walk_.goOnAt(event, word.start() + static_cast<int>(replacement.size()));
  showNextMisspelling();
}

void SpellingCommands::spellIgnore() {
  if (!walk_.shown()) return;
  const auto& [event, word] = *walk_.shown();
  // Passes this occurrence only; nothing is stored, so the same word is shown again further on.
  walk_.goOnAt(event, word.end());
  showNextMisspelling();
}

void SpellingCommands::spellIgnoreAll() {
  if (!walk_.shown()) return;
  // The walk is not moved by hand: the word no longer counts as misspelled, so the next search
  // passes it.
  ignoreWordInScript(walk_.shown()->word.text);
  showNextMisspelling();
}

void SpellingCommands::spellAdd() {
  if (!walk_.shown()) return;
  addWordToDictionary(walk_.shown()->word.text);
  showNextMisspelling();
}

}  // namespace corvilen
