#include "host/host_run.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "app/platform/command_line_links.h"
#include "app/setup.h"
#include "host/app_delegate.h"
#include "host/host_window.h"
#include "host/instance_channel.h"

namespace vorlane::host {

namespace {

int g_hostSignalFds[2] = {-1, -1};

void onHostTerminate(int) {
  const char byte = 1;
  // Only async-signal-safe work here: the event loop picks it up.
  [[maybe_unused]] auto n = ::write(g_hostSignalFds[0], &byte, 1);
}

// SIGTERM and SIGINT end the process through the normal path: from its first instruction on, a
// signal is kept on a socket pair, and the event loop quits once it reads it.
void catchQuitSignals() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_hostSignalFds) != 0) return;
  struct sigaction action {};
  action.sa_handler = onHostTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void quitOnCaughtSignals(QCoreApplication& app) {
  if (g_hostSignalFds[1] < 0) return;
  auto* notifier = new QSocketNotifier(g_hostSignalFds[1], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
    char byte;
    [[maybe_unused]] auto n = ::read(g_hostSignalFds[1], &byte, 1);
    app.quit();
  });
}

// A start that finds the instance running hands its links over and ends 0; the message says so,
// so that a start opening no window of its own is not taken for a failed one.
int handLinksOver(InstanceChannel& channel, const std::vector<QUrl>& links) {
  QString why;
  if (!channel.send(links, 5000, &why)) {
    std::fprintf(stderr, "vorlane-hub: %s\n", qPrintable(why));
    return 1;
  }
  if (links.empty()) {
    std::fprintf(stderr, "vorlane-hub: already running: the running instance raised its window\n");
  } else {
    std::fprintf(stderr, "vorlane-hub: already running: the running instance took %zu link%s and raised its window\n",
                 links.size(), links.size() == 1 ? "" : "s");
  }
  return 0;
}

void reportLinkErrors(const CommandLineLinks& given) {
  for (const auto& error : given.errors) std::fprintf(stderr, "vorlane-hub: %s\n", error.c_str());
}

}  // namespace

int run(int argc, char* argv[]) {
  // The check of the media player library that a start runs in a child of its own.
  if (argc == 2 && std::strcmp(argv[1], kCheckMediaPlayerArgument) == 0) return checkMediaPlayer();
  catchQuitSignals();
  // A second start only passes its links on: it needs no windowing system, so it does so before
  // the GUI application exists. Should the instance end in between, the full start follows.
  // Without the session's runtime folder the channel's folder is Qt's, known once there is an
  // application.
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && InstanceChannel::instanceListens(InstanceChannel::defaultFolder())) {
    QCoreApplication app(argc, argv);
    InstanceChannel channel(InstanceChannel::defaultFolder());
    if (channel.claim() == InstanceChannel::Role::Secondary) {
      const CommandLineLinks given = linksFromArguments(QCoreApplication::arguments());
      reportLinkErrors(given);
      return handLinksOver(channel, given.links);
    }
  }
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Vorlane Hub"));
  QGuiApplication::setOrganizationName(QStringLiteral("Vorlane"));
  QGuiApplication::setDesktopFileName(QStringLiteral("vorlane-hub"));
  QGuiApplication::setQuitOnLastWindowClosed(AppDelegate::shouldTerminateAfterLastWindowClosed());
  quitOnCaughtSignals(app);

  const CommandLineLinks given = linksFromArguments(QCoreApplication::arguments());
  reportLinkErrors(given);

  // One window over the local database and the add-on port: a second start hands its links over.
  InstanceChannel channel(InstanceChannel::defaultFolder());
  QString why;
  switch (channel.claim(&why)) {
    case InstanceChannel::Role::Secondary:
      return handLinksOver(channel, given.links);
    case InstanceChannel::Role::Alone:
      std::fprintf(stderr, "vorlane-hub: running without the single-instance channel: %s\n", qPrintable(why));
      break;
    case InstanceChannel::Role::Primary:
      break;
  }

  // Links are received from the very start; the library buffers them until its holder is ready.
  auto links = std::make_shared<QtDeepLinkSource>();
  AppDelegate delegate(links);
  HostWindow::Content content;
  content.start = [](QQuickView& view, std::shared_ptr<DeepLinkSource> source, std::shared_ptr<NativePluginRegistry> plugins) {
    LibraryRun run = startLibrary(view, std::move(source), std::move(plugins));
    run.mediaPlayerChecker = QCoreApplication::applicationFilePath();
    return run;
  };
  HostWindow window(HostWindow::defaultFrame(), links, std::move(content));
  window.awake();
  window.show();
  channel.serve([&delegate](const QUrl& url) { delegate.continueUserActivity(UserActivity{url}); },
                [&window] { window.raise(); });
  for (const QUrl& url : given.links) delegate.continueUserActivity(UserActivity{url});
  return QGuiApplication::exec();
}

}  // namespace vorlane::host
