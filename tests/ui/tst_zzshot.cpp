/*
 * Drives the window through a search, a faulty search and a spelling check, and saves a picture of
 * each stage for a person to look at; no result is compared. The stages share one window and build
 * on each other, so their order matters. The folder the pictures go to must already exist, because
 * saving does not create it.
 */
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include "FakeDialogs.h"
#include "FindReplaceDialog.h"
#include "ScriptFixture.h"
#include "SpellCheckDialog.h"
using namespace corvilen;
class Shot : public QObject {
  Q_OBJECT
 private slots:
  void shot() {
    QTemporaryDir dir;
    TestWindow window;
    TForm1& form = window.form;
    window.dialogs->openAnswers.push_back(fixture::writeScript(dir.filePath("a.ssa"),
        {fixture::eventLine("{\\i1}Teh quick brown fox{\\i0}\\Njumps ovr the {\\k20}la{\\k30}zy dog"), fixture::eventLine("Anothr line of text")}));
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    form.chooseSpellingLanguage("en_US");
    form.ListBox3Click();
    form.Find1->trigger();
    auto* d = form.findChild<FindReplaceDialog*>("FindReplaceDialog");
    d->FindText->setText("fox");
    d->ReplaceText->setText("cat");
    QTest::keyClick(&form, Qt::Key_F3);
    QTest::qWait(200);
    form.grab().save("/tmp/i20t/window.png");
    d->grab().save("/tmp/i20t/find.png");
    // The unclosed bracket is invalid as a regular expression, so F3 brings up the error state.
    d->FindText->setText("(fox");
    d->RegularExpression->setChecked(true);
    QTest::keyClick(&form, Qt::Key_F3);
    d->grab().save("/tmp/i20t/find_error.png");
    form.CheckSpelling1->trigger();
    auto* s = form.findChild<SpellCheckDialog*>("SpellCheckDialog");
    QTest::qWait(100);
    s->grab().save("/tmp/i20t/spell.png");
  }
};
QTEST_MAIN(Shot)
#include "tst_zzshot.moc"
