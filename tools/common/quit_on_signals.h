#pragma once

// Quits the event loop on SIGTERM and SIGINT, so that a program ends through its normal path.

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace vorlane {

namespace quit_on_signals_detail {
inline int fds[2] = {-1, -1};
inline void onSignal(int) {
  const char byte = 1;
  // Only async-signal-safe work here: the event loop picks it up.
  [[maybe_unused]] auto n = ::write(fds[0], &byte, 1);
}
}  // namespace quit_on_signals_detail

inline void quitOnSignals(QCoreApplication& app) {
  using namespace quit_on_signals_detail;
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
  auto* notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
    char byte;
    [[maybe_unused]] auto n = ::read(fds[1], &byte, 1);
    app.quit();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace vorlane
