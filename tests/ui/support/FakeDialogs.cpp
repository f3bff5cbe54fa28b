#include "FakeDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

TestWindow::TestWindow() {
  auto fake = std::make_unique<FakeDialogs>();
  dialogs = fake.get();
  form.setDialogs(std::move(fake));
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) qWarning("test window was not exposed");
}

SettingsTestMode::SettingsTestMode() {
  // Each test program keeps its settings in a folder of its own, so that
  // programs running side by side, or one after the other, never see each
  // other's settings (nor the user's).
  static QTemporaryDir folder;
  static const bool set = [] {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path()));
    return true;
  }();
  (void)set;
}
