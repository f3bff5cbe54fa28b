// Open and Apply of a large script: the reading, writing and checking run on
// a worker thread while the window goes on painting, and the status bar
// shows how far they have come.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStatusBar>
#include <QTimer>
#include <exception>
#include <thread>

#include "Unit1.h"

using namespace corvilen;

void TForm1::inBackground(const QString& caption, std::uint64_t bytes,
                          const std::function<void(ByteProgress&)>& work) {
  ByteProgress progress;
  if (bytes < backgroundBytes) {
    work(progress);
    return;
  }
  // The work reads or fills lists that nothing else touches meanwhile:
  // user input waits until it is done, and handlers that other events would
  // start do not run (see guarded()).
  QEventLoop loop;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work(progress);
    } catch (...) {
      failure = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  QElapsedTimer elapsed;
  elapsed.start();
  bool shown = false;
  QTimer ticker;
  ticker.setInterval(100);
  const auto show = [&] {
    if (elapsed.elapsed() < progressDelay.count()) return;
    const std::uint64_t total = progress.total;
    const std::uint64_t done = progress.done;
    const int percent =
        total > 0 ? static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total) : 0;
    statusBar()->showMessage(QString("%1 %2%").arg(caption).arg(percent));
    shown = true;
  };
  connect(&ticker, &QTimer::timeout, this, show);
  ticker.start();
  if (progressDelay.count() == 0) show();
  busy_ = true;
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  busy_ = false;
  worker.join();
  if (shown) statusBar()->clearMessage();
  if (failure) std::rethrow_exception(failure);
}
