#include "SessionEnd.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "MainWindow.h"
#include "RecoveryKeeper.h"

namespace corvilen {

namespace {

int signalPipe[2] = {-1, -1};

extern "C" void onEndingSignal(int number) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(number);
  // Nothing else is safe in a signal handler; a full pipe already holds a
  // signal to act on.
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void watchSessionEnd(MainWindow& form) {
  if (signalPipe[0] < 0 &&
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
    return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &form);
  QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form] {
    unsigned char byte = 0;
    if (::read(signalPipe[0], &byte, 1) != 1) return;
    form.recovery().writeNow();
    // Not quit(): that closes the window, whose question about unapplied
    // changes no one is there to answer.
    QCoreApplication::exit(128 + byte);
  });
  struct sigaction action {};
  action.sa_handler = onEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(number, &action, nullptr);
  // A write to a window system that has gone away then fails with EPIPE
  // instead of ending the program on the spot: Qt sees the broken
  // connection and exits, and the copy is written on the way out.
  ::signal(SIGPIPE, SIG_IGN);

  // Logout: the session manager asks for the data before anything closes.
  QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &form,
                   [&form](QSessionManager&) { form.recovery().writeNow(); });
  QObject::connect(qGuiApp, &QCoreApplication::aboutToQuit, &form,
                   [&form] { form.recovery().writeNow(); });
}

}  // namespace corvilen
