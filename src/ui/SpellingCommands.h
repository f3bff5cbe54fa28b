// Spelling in the window: Edit, "Spelling language" (a choice per script),
// the underline in the text box with suggestions in its context menu, and
// "Check spelling" (F7), which walks the script's misspellings.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "Outcome.h"
#include "SpellChecker.h"
#include "TextWalks.h"

class QActionGroup;
class QMainWindow;
class QMenu;
class QPoint;

namespace corvilen {

class Dialogs;
class EventEditor;
class ScriptDocument;
class SpellCheckDialog;
class SpellHighlighter;
class TRichEdit;

class SpellingCommands {
 public:
  // What spelling needs of the main window.
  struct Host {
    QMainWindow& window;  // holds the dialog
    ScriptDocument& document;
    EventEditor& editing;
    TRichEdit& text;   // RichEdit1, underlined
    QMenu& languages;  // SpellLanguage1
    QMenu& textMenu;   // PopupMenu2, which shows the suggestions
    std::function<Dialogs&()> dialogs;
    std::function<void(const std::function<void()>&)> guarded;
    std::function<void()> loadCurrentEvent;  // ListBox3Click
    std::function<void(int)> selectDisplayRow;
    std::function<bool(const Outcome&)> report;
  };
  // Fills the language menu from the installed dictionaries.
  explicit SpellingCommands(Host host);
  ~SpellingCommands();

  void CheckSpelling1Click();
  QString spellingLanguage() const;  // empty when spelling is off
  void chooseSpellingLanguage(const QString& language);
  void showTextMenu(const QPoint& position);
  void scriptOpened();  // takes the language stored for the script
  SpellCheckDialog* spellDialog() const { return dialog_; }
  SpellChecker* spellChecker() const { return checker_.get(); }
  SpellHighlighter* spellHighlighter() const { return highlighter_; }

 private:
  void fillLanguageMenu(std::vector<Dictionary> dictionaries);
  // Reads the installed dictionaries again; true when they changed.
  bool lookForDictionaries();
  QString languageForScript() const;  // the script's choice, the last one, the desktop's
  void useSpellingLanguage(const QString& language);
  QString desktopDefault() const;  // the installed language nearest the desktop's
  void showSpellingLanguage();
  void ignoreWordInScript(const QString& word);
  void addWordToDictionary(const QString& word);
  void correctWord(int event, const SpellingWord& word, const QString& replacement);
  void showNextMisspelling();
  void spellReplace();
  void spellReplaceAll();
  void spellIgnore();
  void spellIgnoreAll();
  void spellAdd();

  Host host_;
  std::vector<Dictionary> dictionaries_;
  QActionGroup* group_ = nullptr;  // the language entries
  std::unique_ptr<SpellChecker> checker_;
  SpellHighlighter* highlighter_ = nullptr;
  SpellCheckDialog* dialog_ = nullptr;
  SpellingWalk walk_;
};

}  // namespace corvilen
