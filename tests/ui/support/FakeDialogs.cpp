#include "FakeDialogs.h"

#include <QStandardPaths>
#include <QTest>

#include "AppSettings.h"

namespace {
// Tests never read or write the user's settings.
void useTestSettings() { QStandardPaths::setTestModeEnabled(true); }
}  // namespace
Q_CONSTRUCTOR_FUNCTION(useTestSettings)

TestWindow::TestWindow() {
  corvilen::openSettings()->clear();
  auto fake = std::make_unique<FakeDialogs>();
  dialogs = fake.get();
  form.setDialogs(std::move(fake));
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) qWarning("test window was not exposed");
}
