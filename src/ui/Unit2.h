// The About window: product name, version, release date and two links.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

class TForm1;

class TForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);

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
};
