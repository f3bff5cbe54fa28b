// Spelling through the window: the language per script, the underline beside
// the tag colouring, the text box's suggestions, "Check spelling" and its
// dialog.
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "AppSettings.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "ScriptFixture.h"
#include "SpellCheckDialog.h"
#include "SpellChecker.h"
#include "SpellHighlighter.h"

using namespace corvilen;
using fixture::eventLine;
using fixture::writeScript;

namespace {

// The test dictionary under a language of this program's own, so that its
// user dictionary is not the one another test program writes.
const QString kLanguage = "xx_WINDOW";

// Declaration order matters here. The form reference binds to the window built just before it, and
// members are destroyed in reverse, so the window goes before the folder that holds its script.
struct SpellingWindow {
  QTemporaryDir dir;
  TestWindow window;
  corvilen::MainWindow& form = window.form;
  QString path;

  // The menu entry is looked up by name and used at once, so the dictionary folder must already
  // hold kLanguage, as init() arranges. Tests about the default language pass false and leave the
  // choice to the window.
  explicit SpellingWindow(const Lines& events, bool chooseLanguage = true) {
    path = writeScript(dir.filePath("a.ssa"), events);
    open();
    if (chooseLanguage) form.findChild<QAction*>("SpellLanguage_" + kLanguage)->trigger();
  }

  // The answer has to be queued before the click, because the click is what asks the file dialog
  // for it. A second call opens the same file again, which is how tests see what was kept for a
  // script.
  void open() {
    window.dialogs->openAnswers.push_back(path);
    QTest::mouseClick(SpeedButton1(form), Qt::LeftButton);
  }

  // The words of the text box underlined in red, as "start+length".
  QStringList underlined() const {
    // Reads the extra formats of the layout, not the character formats stored in the document, and
    // only of the first block. Offsets count tag characters too: in "{\i1}wrod" the word is "5+4".
    QStringList spans;
    const QTextBlock block = RichEdit1(form)->document()->firstBlock();
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
      if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline &&
          range.format.underlineColor() == QColor(Qt::red))
        spans << QString("%1+%2").arg(range.start).arg(range.length);
    }
    return spans;
  }

  // Gives a point in the text box's viewport, one pixel right of the caret's centre, so that it
  // falls on the character after the position and not on the border before it.
  QPoint pointAt(int position) const {
    QTextCursor cursor(RichEdit1(form)->document());
    cursor.setPosition(position);
    return RichEdit1(form)->cursorRect(cursor).center() + QPoint(1, 0);
  }
};

}  // namespace

// Qt Test calls init() before each test and each data row. The environment and the spelling
// settings are reset there, but the user dictionary is only removed before the first test and
// after the last, so a word added by one test stays in that file for the later ones.
class SpellingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dictionaries_;

 private slots:
  void initTestCase() {
    for (const char* extension : {".aff", ".dic"}) {
      QVERIFY(QFile::copy(QString(CORVILEN_TEST_DATA "/dictionaries/xx_TEST") + extension,
                          dictionaries_.filePath(kLanguage + extension)));
    }
    // Set before any window is built.
    qputenv("CORVILEN_DICTIONARIES", QFile::encodeName(dictionaries_.path()));
    // Test mode comes before the path is asked for, so that a path taken from QStandardPaths lies
    // in the test locations and not among the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    // A file left by an interrupted run could already hold "here", which the context menu test
    // expects to be underlined at first.
    QFile::remove(SpellChecker::userDictionaryPath(kLanguage));
  }
  void cleanupTestCase() { QFile::remove(SpellChecker::userDictionaryPath(kLanguage)); }
  void init() {
    // No language chosen in an earlier test, the test folder's dictionary
    // alone, a desktop without a language.
    SettingsTestMode settingsInTheTestFolder;
    // Removing the group's name removes every key below it.
    openSettings()->remove("Spelling");
    // Some tests point this at a temporary folder of their own, which is gone once they end, so it
    // is set back each time.
    qputenv("CORVILEN_DICTIONARIES", QFile::encodeName(dictionaries_.path()));
    // LC_ALL and LC_MESSAGES take precedence over LANG in the usual locale rules. With both unset,
    // the LANG a test sets is what counts.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", "C.UTF-8");
  }

  // The desktop's language, or another country's dictionary of it; without
  // one, Check spelling says which package brings it.
  void theDesktopsLanguageIsTheDefault_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("message");  // of Check spelling, when none is picked
    // en_GB is listed first, yet the exact match has to win.
    QTest::newRow("its own") << "en_US.UTF-8" << QStringList{"en_GB", "en_US"} << "en_US"
                             << "";
    // de_DE is there to show that the shared language "en" decides, and not merely the first
    // dictionary found.
    QTest::newRow("another country's") << "en_US.UTF-8" << QStringList{"de_DE", "en_GB"} << "en_GB"
                                       << "";
    // A dictionary is installed, only not for German, so the message ends with the hint to choose
    // another. With an empty folder, as in the last row, that hint is left out.
    QTest::newRow("none of its language")
        << "de_DE.UTF-8" << QStringList{"en_GB"} << ""
        << "No dictionary for de_DE is installed. \"sudo apt install hunspell-de-de\" installs one "
           "for German (Germany) [de_DE].\n\nOr choose one of the "
           "installed languages under Edit, Spelling language.";
    QTest::newRow("no dictionary at all")
        << "en_US.UTF-8" << QStringList{} << ""
        << "No spelling dictionary is installed. \"sudo apt install hunspell-en-us\" installs one "
           "for English (United States) [en_US].";
  }

  // Rows with a picked language end after the underline check. The others go on to the message,
  // then install the dictionary while the window is open and try again.
  void theDesktopsLanguageIsTheDefault() {
    QFETCH(QString, lang);
    QFETCH(QStringList, installed);
    QFETCH(QString, picked);
    QFETCH(QString, message);
    QTemporaryDir folder;
    // Every language gets the same test words, so "wrod" is misspelled whichever one is picked.
    for (const QString& language : installed)
      for (const char* extension : {".aff", ".dic"})
        QVERIFY(QFile::copy(QString(CORVILEN_TEST_DATA "/dictionaries/xx_TEST") + extension,
                            folder.filePath(language + extension)));
    qputenv("CORVILEN_DICTIONARIES", QFile::encodeName(folder.path()));
    qputenv("LANG", lang.toLatin1());
    SpellingWindow spelling({eventLine("wrod")}, false);
    QCOMPARE(spelling.form.spellingLanguage(), picked);
    if (!picked.isEmpty()) {
      QVERIFY(spelling.form.findChild<QAction*>("SpellLanguage_" + picked)->isChecked());
      QCOMPARE(spelling.underlined(), QStringList{"0+4"});
      return;
    }
    CheckSpelling1(spelling.form)->trigger();
    QCOMPARE(spelling.window.dialogs->messages.back().text, message);
    QCOMPARE(spelling.window.dialogs->messages.back().caption, QString("Check spelling"));

    // Installed as the message says, while the program runs: the menu offers
    // it, and Check spelling takes it as Open would have.
    const QString desktop = lang.section('.', 0, 0);
    // The part of LANG before the dot names the files: "de_DE.UTF-8" gives de_DE.aff and
    // de_DE.dic.
    for (const char* extension : {".aff", ".dic"})
      QVERIFY(QFile::copy(QString(CORVILEN_TEST_DATA "/dictionaries/xx_TEST") + extension,
                          folder.filePath(desktop + extension)));
    // The menu is not really opened here, so its signal is sent by hand. The entry for the new
    // dictionary has to exist right after it.
    emit SpellLanguage1(spelling.form)->aboutToShow();
    QVERIFY(spelling.form.findChild<QAction*>("SpellLanguage_" + desktop));
    // The earlier message is still in the list, so the count is compared to show that the second
    // attempt adds none.
    const std::size_t said = spelling.window.dialogs->messages.size();
    CheckSpelling1(spelling.form)->trigger();
    QCOMPARE(spelling.window.dialogs->messages.size(), said);
    QCOMPARE(spelling.form.spellingLanguage(), desktop);
    QVERIFY(spelling.form.findChild<QAction*>("SpellLanguage_" + desktop)->isChecked());
    auto* dialog = spelling.form.findChild<SpellCheckDialog*>("SpellCheckDialog");
    QVERIFY(dialog != nullptr && dialog->isVisible());
    QCOMPARE(dialog->SpellEvent->text(), QString("Event 1: \u201Cwrod\u201D"));
    dialog->close();
  }

  // A script keeps its own choice; one with none takes the last choice made,
  // also after a restart.
  void theLastChoiceIsTheDefaultOfNewScripts() {
    QTemporaryDir folder;
    for (const char* language : {"en_GB", "en_US"})
      for (const char* extension : {".aff", ".dic"})
        QVERIFY(QFile::copy(QString(CORVILEN_TEST_DATA "/dictionaries/xx_TEST") + extension,
                            folder.filePath(QString(language) + extension)));
    qputenv("CORVILEN_DICTIONARIES", QFile::encodeName(folder.path()));
    qputenv("LANG", "en_US.UTF-8");
    QTemporaryDir scripts;
    // Writes the file anew on each call. Scripts opened a second time are therefore named by path
    // alone, which leaves the file as it was.
    const auto script = [&](const char* name) {
      return writeScript(scripts.filePath(name), {eventLine("hello")});
    };
    {
      TestWindow window;
      corvilen::MainWindow& form = window.form;
      form.openScript(script("a.ssa"));
      QCOMPARE(form.spellingLanguage(), QString("en_US"));
      form.findChild<QAction*>("SpellLanguage_en_GB")->trigger();
      // The last choice, en_GB, outranks the desktop's en_US for a script without its own.
      form.openScript(script("b.ssa"));
      QCOMPARE(form.spellingLanguage(), QString("en_GB"));
      // None counts as a choice as well: the next new script gets no language instead of falling
      // back to en_US.
      form.findChild<QAction*>("SpellLanguageNone")->trigger();
      form.openScript(script("c.ssa"));
      QCOMPARE(form.spellingLanguage(), QString());
      form.openScript(scripts.filePath("a.ssa"));
      QCOMPARE(form.spellingLanguage(), QString("en_GB"));
    }
    // The first window is destroyed by now, so a new one stands for the restart.
    TestWindow restarted;
    restarted.form.openScript(script("d.ssa"));
    // The script opened last used en_GB, but opening it was not a choice. The last choice made was
    // None, and that is what a new script takes.
    QCOMPARE(restarted.form.spellingLanguage(), QString());
    restarted.form.openScript(scripts.filePath("a.ssa"));
    QCOMPARE(restarted.form.spellingLanguage(), QString("en_GB"));
  }

  void onlyInstalledLanguagesAreOfferedAndTheChoiceIsKeptPerScript() {
    SpellingWindow spelling({eventLine("hello")}, false);
    corvilen::MainWindow& form = spelling.form;
    QStringList offered;
    // Separators are skipped, and the whole list is compared, so an extra entry or another order
    // fails too.
    for (QAction* entry : SpellLanguage1(form)->actions())
      if (!entry->isSeparator()) offered << entry->objectName();
    QCOMPARE(offered, (QStringList{"SpellLanguageNone", "SpellLanguage_" + kLanguage}));
    QCOMPARE(SpellLanguage1(form)->title(), QString("Spelling language"));
    QCOMPARE(form.spellingLanguage(), QString());  // the test locale has no dictionary

    form.findChild<QAction*>("SpellLanguage_" + kLanguage)->trigger();
    QCOMPARE(form.spellingLanguage(), kLanguage);
    form.findChild<QAction*>("SpellLanguageNone")->trigger();
    form.findChild<QAction*>("SpellLanguage_" + kLanguage)->trigger();
    spelling.open();
    QCOMPARE(form.spellingLanguage(), kLanguage);
    QVERIFY(form.findChild<QAction*>("SpellLanguage_" + kLanguage)->isChecked());
  }

  void misspelledWordsAreUnderlinedBesideTheTagColours() {
    SpellingWindow spelling({eventLine("{\\i1}wrod hello {\\k9}wo{\\k9}rld 1999")});
    // "wrod" at 5, and "world" typed in two karaoke syllables is a word.
    QCOMPARE(spelling.underlined(), QStringList{"5+4"});
    // The first fragment is the tag {\i1}. Its blue is read from the document's own character
    // format, while the underline is read from the layout, so both must be present side by side.
    QCOMPARE(RichEdit1(spelling.form)
                 ->document()
                 ->firstBlock()
                 .begin()
                 .fragment()
                 .charFormat()
                 .foreground()
                 .color(),
             QColor(0, 0, 255));

    // The line is 36 characters long with its tags. The typed space takes position 36, so "wrld"
    // starts at 37, and the earlier underline stays where it was.
    QTest::keyClick(RichEdit1(spelling.form), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(RichEdit1(spelling.form), " wrld");
    QCOMPARE(spelling.underlined(), (QStringList{"5+4", "37+4"}));
  }

  void theContextMenuOffersSuggestionsThenAddAndIgnore() {
    SpellingWindow spelling({eventLine("wrod here")});
    corvilen::MainWindow& form = spelling.form;
    // Position 2 lies inside "wrod", which covers 0 to 3.
    form.showTextMenu(spelling.pointAt(2));
    const QList<QAction*> entries = PopupMenu2(form)->actions();
    QVERIFY(entries.size() > 3);
    QCOMPARE(entries.at(0)->objectName(), QString("SpellSuggestion"));
    QStringList suggestions;
    for (QAction* entry : entries)
      if (entry->objectName() == "SpellSuggestion") suggestions << entry->text();
    QVERIFY(suggestions.contains("word"));
    QVERIFY(suggestions.size() <= 8);
    // The suggestions come first, so their number is the index of the entry after them: with
    // three, "Add to dictionary" is at 3, "Ignore all" at 4, the separator at 5 and Fondcolor1 at
    // 6.
    const int add = suggestions.size();
    QCOMPARE(entries.at(add)->text(), QString("Add to dictionary"));
    QCOMPARE(entries.at(add + 1)->text(), QString("Ignore all"));
    QVERIFY(entries.at(add + 2)->isSeparator());
    QCOMPARE(entries.at(add + 3)->objectName(), QString("Fondcolor1"));

    // Triggering an action from code does not close the menu, hence the hide() that follows.
    entries.at(suggestions.indexOf("word"))->trigger();
    PopupMenu2(form)->hide();
    QCOMPARE(form.document().line(0), eventLine("word here"));
    QCOMPARE(Undo1(form)->text(), QString("Undo Correct spelling"));
    // The retry lets the event loop run, so the spelling entries may leave the menu some time
    // after it is hidden.
    QTRY_COMPARE(PopupMenu2(form)->actions().at(0)->objectName(), QString("Fondcolor1"));
    QCOMPARE(spelling.underlined(), QStringList{"5+4"});  // "here" is not in the test dictionary

    // "here" now covers 5 to 8, so position 6 is inside it.
    form.showTextMenu(spelling.pointAt(6));
    form.findChild<QAction*>("AddToDictionary")->trigger();
    PopupMenu2(form)->hide();
    QCOMPARE(spelling.underlined(), QStringList{});
    QFile user(SpellChecker::userDictionaryPath(kLanguage));
    QVERIFY(user.open(QIODevice::ReadOnly));
    QVERIFY(user.readAll().contains("here\n"));
  }

  void ignoreAllIsKeptForTheScript() {
    SpellingWindow spelling({eventLine("Zorg zorg")});
    corvilen::MainWindow& form = spelling.form;
    form.showTextMenu(spelling.pointAt(1));
    form.findChild<QAction*>("IgnoreAll")->trigger();
    PopupMenu2(form)->hide();
    QCOMPARE(spelling.underlined(), QStringList{"5+4"});  // only that spelling of it

    // Opening the script again must not bring back the underline on the first word.
    spelling.open();
    QCOMPARE(spelling.underlined(), QStringList{"5+4"});
    QVERIFY(form.spellChecker()->isCorrect("Zorg"));
  }

  void checkSpellingWalksTheMisspellings() {
    SpellingWindow spelling({eventLine("wrod hello"), eventLine("world"), eventLine("wrld wrod")});
    corvilen::MainWindow& form = spelling.form;
    QTest::keyClick(&form, Qt::Key_F7);
    auto* dialog = form.findChild<SpellCheckDialog*>("SpellCheckDialog");
    QVERIFY(dialog != nullptr && dialog->isVisible());
    QCOMPARE(dialog->SpellEvent->text(), QString("Event 1: \u201Cwrod\u201D"));
    QCOMPARE(dialog->SpellContext->toPlainText(), QString("wrod hello"));
    QCOMPARE(RichEdit1(form)->textCursor().selectedText(), QString("wrod"));

    // Ignore passes over this one occurrence only: the "wrod" in event 3 is still stopped at
    // later. Event 2 has no misspelling and is skipped.
    QTest::mouseClick(dialog->SpellIgnore, Qt::LeftButton);
    QCOMPARE(dialog->SpellEvent->text(), QString("Event 3: \u201Cwrld\u201D"));
    // The selection counts from 0, so 2 is the dialog's "Event 3".
    QCOMPARE(form.document().eventSelection(), 2);
    dialog->SpellReplacement->setText("world");
    // Replace changes the current word and moves on within the same line, to "wrod".
    QTest::mouseClick(dialog->SpellReplace, Qt::LeftButton);
    QCOMPARE(form.document().line(2), eventLine("world wrod"));
    QCOMPARE(dialog->SpellEvent->text(), QString("Event 3: \u201Cwrod\u201D"));

    dialog->SpellReplacement->setText("word");
    // Replace all also reaches back to event 1, although its "wrod" was passed over with Ignore.
    QTest::mouseClick(dialog->SpellReplaceAll, Qt::LeftButton);
    QCOMPARE(form.document().events(),
             (Lines{eventLine("word hello"), eventLine("world"), eventLine("world word")}));
    QCOMPARE(dialog->SpellEvent->text(), QString("The spelling check is complete."));
    QVERIFY(!dialog->SpellReplace->isEnabled());
    // One undo takes back both replacements of "wrod". The single replacement of "wrld" was a step
    // of its own, so "world" stays in event 3.
    Undo1(form)->trigger();
    QCOMPARE(form.document().line(0), eventLine("wrod hello"));
    QCOMPARE(form.document().line(2), eventLine("world wrod"));
  }

  void checkSpellingWithoutALanguageSaysSo() {
    // kLanguage is installed, but LANG names no language it could match, so the message asks for a
    // choice and names no package.
    SpellingWindow spelling({eventLine("wrod")}, false);
    CheckSpelling1(spelling.form)->trigger();
    QCOMPARE(spelling.window.dialogs->messages.back().text,
             QString("Choose a language under Edit, Spelling language first."));
  }
};

// Supplies main() with the application object. The .moc include below it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SpellingTest)
#include "tst_spelling.moc"
