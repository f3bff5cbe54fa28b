#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

namespace testscreen {

// Points the offscreen platform at one 1920 x 1080 screen, as a user's,
// before the application is made: the platform's own 800 x 600 leaves 400 x
// 300 at scale 2, where a long menu runs off the screen. The description is
// kept in `folder`, which must outlive the application.
inline bool useWideOffscreenScreen(const QTemporaryDir& folder) {
  const QString config = folder.filePath("screens.json");
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1920, "height": 1080,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  file.close();
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
  return true;
}

}  // namespace testscreen
