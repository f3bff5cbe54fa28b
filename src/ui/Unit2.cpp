/*
 * Builds a fixed-size About dialog and turns left clicks on its two link labels into openUrl()
 * calls. The constructor positions the children by hand with place(), styles the links with
 * makeLink() and installs the dialog as their event filter, because a QLabel has no clicked()
 * signal for its whole area. eventFilter() recognises a finished click and calls WebAdresseClick()
 * or Label1Click(). Both go through dialogs_, which points at the dialog's own QtDialogs or at the
 * object given to setDialogs().
 */
#include "Unit2.h"

#include <QIcon>
#include <QMouseEvent>
#include <QUrl>

#include "DesignFonts.h"
#include "ProductInfo.h"

namespace {

constexpr int kClientWidth = 251;
constexpr int kClientHeight = 183;

template <typename Widget>
Widget* place(Widget* widget, const char* name, int x, int y, int width, int height) {
  widget->setObjectName(name);
  widget->setGeometry(x, y, width, height);
  return widget;
}

// The look of the two links.
void makeLink(QLabel* label) {
  QFont font = corvilen::designFont("MS Sans Serif", 13);
  font.setUnderline(true);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  label->setPalette(palette);
  label->setAlignment(Qt::AlignCenter);
  label->setCursor(Qt::PointingHandCursor);
}

}  // namespace

// The class declares ownDialogs_ before dialogs_, so the object already exists when get() is
// called here; swapping the declarations would break that.
TForm2::TForm2(QWidget* parent)
    : QDialog(parent),
      ownDialogs_(std::make_unique<corvilen::QtDialogs>()),
      dialogs_(ownDialogs_.get()) {
  using namespace corvilen::product;
  corvilen::loadDesignFonts();
  setObjectName("Form2");
  setWindowTitle("About...");
  // CustomizeWindowHint drops the default title bar buttons, leaving the ones listed; maximize is
  // absent, which suits the fixed size.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowIcon(QIcon(":/corvilen.svg"));
  setFont(corvilen::designFont("Tahoma", 11));
  setFixedSize(kClientWidth, kClientHeight);

  OKButton = place(new QPushButton("OK", this), "OKButton", 167, 152, 75, 25);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  // A lowered outer and a raised inner bevel.
  Panel1 = place(new QFrame(this), "Panel1", 8, 8, 233, 137);
  Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);

  // Children of Panel1 are placed relative to it: 8, 8 here is 16, 16 in the dialog.
  ProgramIcon = place(new QLabel(Panel1), "ProgramIcon", 8, 8, 57, 73);
  ProgramIcon->setPixmap(QIcon(":/corvilen.svg").pixmap(ProgramIcon->size()));
  ProgramIcon->setScaledContents(true);

  ProductName = place(new QLabel(kName, Panel1), "ProductName", 80, 16, 74, 16);
  ProductName->setFont(corvilen::designFont("MS Sans Serif", 13, true));
  Version =
      place(new QLabel(QString("Version %1").arg(kVersion), Panel1), "Version", 80, 40, 85, 13);
  Date = place(new QLabel(kReleaseDate, Panel1), "Date", 176, 40, 50, 13);
  CreditLabel = place(new QLabel("by", Panel1), "CreditLabel", 80, 72, 145, 13);
  CreditLabel->setAlignment(Qt::AlignCenter);

  WebAdresse = place(new QLabel(kMakerName, Panel1), "WebAdresse", 80, 88, 145, 17);
  makeLink(WebAdresse);
  WebAdresse->installEventFilter(this);
  Label1 = place(new QLabel(kWebText, Panel1), "Label1", 80, 104, 145, 17);
  makeLink(Label1);
  Label1->installEventFilter(this);
}

TForm2::~TForm2() = default;

void TForm2::setDialogs(corvilen::Dialogs* dialogs) {
  // Null falls back to the dialog's own object. A pointer passed in is not owned, so it must stay
  // valid while the links can be clicked.
  dialogs_ = dialogs ? dialogs : ownDialogs_.get();
}

void TForm2::WebAdresseClick() {
  dialogs_->openUrl(QUrl(QString("mailto:") + corvilen::product::kMakerMail));
}

void TForm2::Label1Click() { dialogs_->openUrl(QUrl(corvilen::product::kWebUrl)); }

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && (watched == WebAdresse || watched == Label1)) {
    const auto* release = static_cast<QMouseEvent*>(event);
    auto* link = static_cast<QLabel*>(watched);
    // Letting go outside the label cancels the click: WebAdresse is 145 pixels wide, so a release
    // at x = 150 opens nothing.
    if (release->button() == Qt::LeftButton &&
        link->rect().contains(release->position().toPoint())) {
      if (link == WebAdresse)
        WebAdresseClick();
      else
        Label1Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
