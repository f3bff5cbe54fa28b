#include "FakeDialogs.h"

#include <QStandardPaths>
#include <QTest>

TestWindow::TestWindow() {
  auto fake = std::make_unique<FakeDialogs>();
  dialogs = fake.get();
  form.setDialogs(std::move(fake));
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) qWarning("test window was not exposed");
}

SettingsTestMode::SettingsTestMode() { QStandardPaths::setTestModeEnabled(true); }
