// Spelling in the window: Edit, "Spelling language" (a choice per script),
// the underline in the text box with suggestions in its context menu, and
// "Check spelling" (F7), which walks the script's misspellings.
#include <QActionGroup>
#include <QTextCursor>
#include <QUrl>
#include <algorithm>

#include "AppSettings.h"
#include "SpellCheckDialog.h"
#include "SpellChecker.h"
#include "SpellHighlighter.h"
#include "TextSearch.h"
#include "Unit1.h"

using namespace corvilen;

namespace {

// A script's path as a settings key: no slashes, which QSettings would read
// as groups.
QString scriptKey(const QString& path) {
  return QString::fromLatin1(QUrl::toPercentEncoding(path));
}

const char* const kLanguageGroup = "SpellLanguage";
const char* const kIgnoredGroup = "SpellIgnored";
// The stored choice of no spelling, as opposed to no choice made yet.
const char* const kNoLanguage = "none";

}  // namespace

void TForm1::createSpellingCommands() {
  dictionaries_ = installedDictionaries();
  spellHighlighter_ = new SpellHighlighter(RichEdit1->document());
  auto* group = new QActionGroup(this);
  group->setExclusive(true);
  const auto addLanguage = [&](const QString& language, const QString& caption) {
    QAction* entry = SpellLanguage1->addAction(caption);
    entry->setObjectName(language.isEmpty() ? QString("SpellLanguageNone")
                                            : "SpellLanguage_" + language);
    entry->setCheckable(true);
    entry->setData(language);
    group->addAction(entry);
    connect(entry, &QAction::triggered, this,
            [this, language] { guarded([&] { chooseSpellingLanguage(language); }); });
  };
  addLanguage({}, "None");
  SpellLanguage1->addSeparator();
  for (const Dictionary& dictionary : dictionaries_)
    addLanguage(dictionary.language,
                QString("%1 [%2]").arg(languageCaption(dictionary.language), dictionary.language));
  showSpellingLanguage();
}

QString TForm1::spellingLanguage() const {
  return spellChecker_ ? spellChecker_->language() : QString();
}

void TForm1::showSpellingLanguage() {
  const QString language = spellingLanguage();
  for (QAction* entry : SpellLanguage1->actions())
    if (entry->isCheckable()) entry->setChecked(entry->data().toString() == language);
}

void TForm1::useSpellingLanguage(const QString& language) {
  spellChecker_.reset();
  if (!language.isEmpty()) {
    QString error;
    if (const std::optional<Dictionary> dictionary = findDictionary(dictionaries_, language))
      spellChecker_ = SpellChecker::open(*dictionary, &error);
    else
      error = QString("No dictionary for %1 is installed.").arg(language);
    if (!spellChecker_) dialogs().warning(this, error, "Caution!");
  }
  if (spellChecker_ && !document_.path().isEmpty()) {
    spellChecker_->setIgnoredWords(
        openSettings()
            ->value(QString("%1/%2").arg(kIgnoredGroup, scriptKey(document_.path())))
            .toStringList());
  }
  spellHighlighter_->setChecker(spellChecker_.get());
  showSpellingLanguage();
}

void TForm1::chooseSpellingLanguage(const QString& language) {
  useSpellingLanguage(language);
  if (!document_.path().isEmpty()) {
    openSettings()->setValue(QString("%1/%2").arg(kLanguageGroup, scriptKey(document_.path())),
                             language.isEmpty() ? QString(kNoLanguage) : language);
  }
}

void TForm1::spellingScriptOpened() {
  const QString stored =
      openSettings()
          ->value(QString("%1/%2").arg(kLanguageGroup, scriptKey(document_.path())))
          .toString();
  QString language;
  if (stored == kNoLanguage)
    language.clear();
  else if (!stored.isEmpty() && findDictionary(dictionaries_, stored))
    language = stored;
  else
    language = languageForLocale(dictionaries_, QLocale());
  if (language != spellingLanguage() || spellChecker_) useSpellingLanguage(language);
  if (spellDialog_ != nullptr) spellDialog_->close();
}

void TForm1::ignoreWordInScript(const QString& word) {
  spellChecker_->ignoreAll(word);
  if (!document_.path().isEmpty()) {
    openSettings()->setValue(QString("%1/%2").arg(kIgnoredGroup, scriptKey(document_.path())),
                             spellChecker_->ignoredWords());
  }
  spellHighlighter_->rehighlight();
}

void TForm1::addWordToDictionary(const QString& word) {
  QString error;
  if (!spellChecker_->addToUserDictionary(word, &error)) dialogs().warning(this, error, "Caution!");
  spellHighlighter_->rehighlight();
}

void TForm1::correctWord(int event, const SpellingWord& word, const QString& replacement) {
  if (!report(editing_.correctWord(event, word, replacement))) return;
  if (event == document_.eventSelection()) ListBox3Click();
}

void TForm1::showTextMenu(const QPoint& position) {
  std::vector<QAction*> added;
  if (spellChecker_ && RichEdit1->isEnabled()) {
    const int at = RichEdit1->cursorForPosition(position).position();
    if (const SpellingWord* word = wordAt(spellHighlighter_->misspelled(), at)) {
      const SpellingWord clicked = *word;
      const int event = document_.eventSelection();
      for (const QString& suggestion : spellChecker_->suggestions(clicked.text, 8)) {
        auto* entry = new QAction(suggestion, PopupMenu2);
        entry->setObjectName("SpellSuggestion");
        QFont bold = entry->font();
        bold.setBold(true);
        entry->setFont(bold);
        connect(entry, &QAction::triggered, this, [this, event, clicked, suggestion] {
          guarded([&] { correctWord(event, clicked, suggestion); });
        });
        added.push_back(entry);
      }
      auto* add = new QAction("Add to dictionary", PopupMenu2);
      add->setObjectName("AddToDictionary");
      connect(add, &QAction::triggered, this,
              [this, clicked] { guarded([&] { addWordToDictionary(clicked.text); }); });
      auto* ignore = new QAction("Ignore all", PopupMenu2);
      ignore->setObjectName("IgnoreAll");
      connect(ignore, &QAction::triggered, this,
              [this, clicked] { guarded([&] { ignoreWordInScript(clicked.text); }); });
      auto* line = new QAction(PopupMenu2);
      line->setSeparator(true);
      added.insert(added.end(), {add, ignore, line});
    }
  }
  QAction* top = PopupMenu2->actions().isEmpty() ? nullptr : PopupMenu2->actions().front();
  for (QAction* entry : added) PopupMenu2->insertAction(top, entry);
  // The spelling entries belong to this one showing of the menu.
  connect(
      PopupMenu2, &QMenu::aboutToHide, this,
      [added] {
        for (QAction* entry : added) entry->deleteLater();
      },
      Qt::SingleShotConnection);
  PopupMenu2->popup(RichEdit1->viewport()->mapToGlobal(position));
}

// --- Check spelling ---------------------------------------------------------

void TForm1::CheckSpelling1Click() {
  if (!spellChecker_) {
    dialogs().warning(this,
                      dictionaries_.empty()
                          ? QString("No spelling dictionary is installed.")
                          : QString("Choose a language under Edit, Spelling language first."),
                      "Caution!");
    return;
  }
  if (spellDialog_ == nullptr) {
    spellDialog_ = new SpellCheckDialog(this);
    const auto run = [this](void (TForm1::*action)()) {
      return [this, action] { guarded([&] { (this->*action)(); }); };
    };
    connect(spellDialog_, &SpellCheckDialog::replaceClicked, this, run(&TForm1::spellReplace));
    connect(spellDialog_, &SpellCheckDialog::replaceAllClicked, this,
            run(&TForm1::spellReplaceAll));
    connect(spellDialog_, &SpellCheckDialog::ignoreClicked, this, run(&TForm1::spellIgnore));
    connect(spellDialog_, &SpellCheckDialog::ignoreAllClicked, this, run(&TForm1::spellIgnoreAll));
    connect(spellDialog_, &SpellCheckDialog::addClicked, this, run(&TForm1::spellAdd));
  }
  spellingWalk_.begin(document_.eventSelection());
  spellDialog_->show();
  spellDialog_->raise();
  showNextMisspelling();
}

void TForm1::showNextMisspelling() {
  const auto& shown = spellingWalk_.next(
      document_, [this](const QString& text) { return spellChecker_->misspellings(text); });
  if (!shown) {
    spellDialog_->showDone("The spelling check is complete.");
    return;
  }
  const auto& [event, word] = *shown;
  if (event != document_.eventSelection()) {
    selectDisplayRow(event);
    ListBox3Click();
  }
  QTextCursor cursor(RichEdit1->document());
  cursor.setPosition(word.start());
  cursor.setPosition(word.end(), QTextCursor::KeepAnchor);
  RichEdit1->setTextCursor(cursor);
  spellDialog_->showWord(event, editing_.editorText(event), word,
                         spellChecker_->suggestions(word.text, 8));
}

void TForm1::spellReplace() {
  if (!spellingWalk_.shown()) return;
  const auto [event, word] = *spellingWalk_.shown();
  const QString replacement = spellDialog_->replacement();
  correctWord(event, word, replacement);
  spellingWalk_.goOnAt(event, word.start() + static_cast<int>(replacement.size()));
  showNextMisspelling();
}

void TForm1::spellReplaceAll() {
  if (!spellingWalk_.shown()) return;
  const auto [event, word] = *spellingWalk_.shown();
  const QString replacement = spellDialog_->replacement();
  const Outcome outcome = editing_.correctEverywhere(word.text, replacement);
  if (!report(outcome) && outcome.kind != Outcome::Kind::Unchanged) return;
  if (document_.eventSelection() >= 0) ListBox3Click();
  spellingWalk_.goOnAt(event, word.start() + static_cast<int>(replacement.size()));
  showNextMisspelling();
}

void TForm1::spellIgnore() {
  if (!spellingWalk_.shown()) return;
  const auto& [event, word] = *spellingWalk_.shown();
  spellingWalk_.goOnAt(event, word.end());
  showNextMisspelling();
}

void TForm1::spellIgnoreAll() {
  if (!spellingWalk_.shown()) return;
  ignoreWordInScript(spellingWalk_.shown()->word.text);
  showNextMisspelling();
}

void TForm1::spellAdd() {
  if (!spellingWalk_.shown()) return;
  addWordToDictionary(spellingWalk_.shown()->word.text);
  showNextMisspelling();
}
