// Small scripts written on the fly for the window tests, copies of the
// fixture scripts, read-outs of the window's lists and the clicks most tests
// share.
#pragma once

#include <QAbstractItemView>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <string_view>

#include "EventLine.h"
#include "FakeDialogs.h"
#include "FormParts.h"
#include "MainWindow.h"
#include "Script.h"

namespace fixture {

// The 0:00:10.00 template line with its text field replaced.
inline std::string eventLine(std::string_view text = "new Text") {
  return corvilen::replaceText(corvilen::templateLine(corvilen::TemplateEnd::TenSeconds), text);
}

inline std::string withField(std::string line, corvilen::Field field, std::string_view code) {
  return corvilen::replaceField(line, field, code);
}

inline std::string bytesOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

inline void writeBytes(const QString& path, std::string_view bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// The header template followed by events, CR LF after every line.
inline QString writeScript(const QString& path, const corvilen::Lines& events,
                           corvilen::Lines header = corvilen::headerTemplate()) {
  writeBytes(path, corvilen::serializeLines(corvilen::mergeScript(header, events)));
  return path;
}

inline std::string entry(const corvilen::MainWindow& form, int index) {
  return ListBox3(form)->items().at(index);
}

inline std::string line(const corvilen::MainWindow& form, int index) {
  return std::string(form.document().line(index));
}

inline QString latin1(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A writable copy of a script from the test data in folder, so that Apply may
// write it. The path is returned also when the copy failed.
inline QString copyFixture(const QTemporaryDir& folder, const QString& fixtureName) {
  const QString path = folder.filePath(fixtureName);
  QFile::copy(QStringLiteral(CORVILEN_TEST_DATA "/") + fixtureName, path);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  return path;
}

// Opens a copy of the fixture as Open does and checks its event count. A
// failed check returns from here only: callers that must stop test
// QTest::currentTestFailed().
inline void openCopy(TestWindow& window, const QTemporaryDir& folder, const QString& fixtureName,
                     int expectedEvents) {
  const QString path = copyFixture(folder, fixtureName);
  QVERIFY(QFile::exists(path));
  window.form.openScript(path);
  QCOMPARE(window.form.document().eventCount(), expectedEvents);
}

// Makes the event current as a click on its display entry does.
inline void selectEvent(corvilen::MainWindow& form, int index) {
  ListBox3(form)->setItemIndex(index);
  form.ListBox3Click();
}

// One click on the spinner's up or down arrow.
inline void clickArrow(corvilen::TUpDown* spinner, bool up) {
  const QPoint arrow(spinner->width() / 2, up ? spinner->height() / 4 : spinner->height() * 3 / 4);
  QTest::mouseClick(spinner, Qt::LeftButton, {}, arrow);
}

// Picks an item from the box's drop-down list with the mouse.
inline void pick(corvilen::TComboBox* box, int index) {
  box->showPopup();
  QAbstractItemView* list = box->view();
  const QModelIndex item = list->model()->index(index, 0);
  list->scrollTo(item);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
  QTRY_VERIFY(!list->isVisible());
}

}  // namespace fixture
