// The About window: product name, version, release date and two links.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "Dialogs.h"

class TForm1;

class TForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);
  ~TForm2() override;

  // Where the links go; the window's own QtDialogs until the main window
  // hands over its seam.
  void setDialogs(corvilen::Dialogs* dialogs);

  void WebAdresseClick();
  void Label1Click();

  QPushButton* OKButton = nullptr;
  QFrame* Panel1 = nullptr;
  QLabel* ProgramIcon = nullptr;
  QLabel* ProductName = nullptr;
  QLabel* Version = nullptr;
  QLabel* Date = nullptr;
  QLabel* CreditLabel = nullptr;
  QLabel* WebAdresse = nullptr;
  QLabel* Label1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<corvilen::Dialogs> ownDialogs_;
  corvilen::Dialogs* dialogs_ = nullptr;
};
