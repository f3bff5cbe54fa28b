// The About window: product texts, its two links and how it closes.
#include <QTest>

#include "FakeDialogs.h"
#include "FormParts.h"
#include "ProductInfo.h"
#include "Unit2.h"

using namespace corvilen;

// Opens the About window from the main form's menu action or takes it straight from the form, then
// checks its contents, its links and its keys. The dialogs object in TestWindow records modal
// shows, opened addresses and messages, so a test triggers an action first and reads those records
// afterwards. Tests that send mouse or key events call show() themselves and wait until the window
// is exposed.
class AboutTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheProductSettings() {
    TestWindow window;
    About1(window.form)->trigger();
    // The modal show is only counted here: trigger() has already returned, so no dialog loop holds
    // up the checks below.
    QCOMPARE(window.dialogs->modalShown, 1);
    TForm2* about = window.form.aboutWindow();

    QCOMPARE(about->windowTitle(), QString("About..."));
    QCOMPARE(about->size(), QSize(251, 183));
    // Equal minimum and maximum sizes keep the user from resizing the window.
    QCOMPARE(about->minimumSize(), about->maximumSize());
    QCOMPARE(about->ProductName->text(), QString("Corvilen"));
    QVERIFY(about->ProductName->font().bold());
    QCOMPARE(about->Version->text(), QString("Version %1").arg(product::kVersion));
    QCOMPARE(about->Date->text(), QString(product::kReleaseDate));
    QCOMPARE(about->CreditLabel->text(), QString("by"));
    QCOMPARE(about->WebAdresse->text(), QString(product::kMakerName));
    QCOMPARE(about->Label1->text(), QString(product::kWebText));
    for (QLabel* link : {about->WebAdresse, about->Label1}) {
      QVERIFY(link->font().underline());
      QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
      QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    }
    QCOMPARE(about->OKButton->text(), QString("OK"));
    // QDialog presses its default button on Return, which the closing test below depends on.
    QVERIFY(about->OKButton->isDefault());
    QVERIFY(!about->ProgramIcon->pixmap().isNull());
    QVERIFY(!about->windowIcon().isNull());
  }

  void theLinksGoThroughTheSeam_data() {
    QTest::addColumn<bool>("mail");
    QTest::addColumn<QUrl>("address");
    QTest::newRow("contact name opens a mail")
        << true << QUrl(QString("mailto:") + product::kMakerMail);
    QTest::newRow("web text opens the page") << false << QUrl(product::kWebUrl);
  }
  void theLinksGoThroughTheSeam() {
    QFETCH(bool, mail);
    QFETCH(QUrl, address);
    TestWindow window;
    About1(window.form)->trigger();
    TForm2* about = window.form.aboutWindow();
    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about));

    QTest::mouseClick(mail ? about->WebAdresse : about->Label1, Qt::LeftButton);

    // Comparing the whole list also fails if one click opens two addresses or the other label's
    // address.
    QCOMPARE(window.dialogs->openedUrls, std::vector<QUrl>{address});
    QVERIFY(about->isVisible());
    QVERIFY(window.dialogs->messages.empty());
  }

  void escapeAndEnterCloseIt() {
    TestWindow window;
    TForm2* about = window.form.aboutWindow();
    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    // Centred on the main window.
    QVERIFY((about->geometry().center() - window.form.geometry().center()).manhattanLength() <= 2);

    QTest::keyClick(about, Qt::Key_Escape);
    QVERIFY(!about->isVisible());

    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QTest::keyClick(about, Qt::Key_Return);
    QVERIFY(!about->isVisible());
    // Escape and Return both hide the window; only the Accepted result shows that Return went
    // through the OK button.
    QCOMPARE(about->result(), int(QDialog::Accepted));
  }
};

QTEST_MAIN(AboutTest)
#include "tst_about.moc"
