#include "host/host_run.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <unistd.h>
#include <cstdio>

#include "app/platform/command_line_links.h"
#include "app/setup.h"
#include "host/app_delegate.h"
#include "host/handover.h"
#include "host/host_window.h"
#include "host/instance_channel.h"

namespace vorlane::host {

namespace {

// The launcher keeps SIGTERM and SIGINT on a socket from its first instruction on; the loop quits
// once it reads one, which ends the process through the normal path.
void quitOnCaughtSignals(QCoreApplication& app, int quitSignals) {
  if (quitSignals < 0) return;
  auto* notifier = new QSocketNotifier(quitSignals, QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app, quitSignals] {
    char byte;
    [[maybe_unused]] auto n = ::read(quitSignals, &byte, 1);
    app.quit();
  });
}

}  // namespace

int run(int argc, char* argv[], int quitSignals) {
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Vorlane Hub"));
  QGuiApplication::setOrganizationName(QStringLiteral("Vorlane"));
  QGuiApplication::setDesktopFileName(QStringLiteral("vorlane-hub"));
  QGuiApplication::setQuitOnLastWindowClosed(AppDelegate::shouldTerminateAfterLastWindowClosed());
  quitOnCaughtSignals(app, quitSignals);

  const CommandLineLinks given = linksFromArguments(QCoreApplication::arguments());
  reportLinkErrors(given);

  // One window over the local database and the add-on port: a second start hands its links over.
  InstanceChannel channel(InstanceChannel::defaultFolder());
  QString why;
  switch (channel.claim(&why)) {
    case InstanceChannel::Role::Secondary:
      return handLinksOver(channel.folder(), given.links);
    case InstanceChannel::Role::Alone:
      std::fprintf(stderr, "vorlane-hub: running without the single-instance channel: %s\n", qPrintable(why));
      break;
    case InstanceChannel::Role::Primary:
      break;
  }

  // Links are received from the very start: the source keeps them until the library, which starts
  // after the first frame, subscribes, and the library buffers them until its holder is ready.
  auto links = std::make_shared<QtDeepLinkSource>();
  AppDelegate delegate(links);
  HostWindow::Content content;
  content.start = [](QQuickView& view, std::shared_ptr<DeepLinkSource> source,
                     std::shared_ptr<NativePluginRegistry> plugins) {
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
