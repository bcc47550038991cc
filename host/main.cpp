#include <QGuiApplication>
#include <QQuickView>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "app/platform/command_line_links.h"
#include "app/platform/deep_link_source.h"
#include "app/setup.h"

namespace {

int g_signalFds[2] = {-1, -1};

void onTerminate(int) {
  const char byte = 1;
  // Only async-signal-safe work here: the event loop picks it up.
  [[maybe_unused]] auto n = ::write(g_signalFds[0], &byte, 1);
}

// Quits the event loop on SIGTERM and SIGINT so the process ends through the normal path.
void installQuitOnSignals(QCoreApplication& app) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
    char byte;
    [[maybe_unused]] auto n = ::read(g_signalFds[1], &byte, 1);
    app.quit();
  });
  struct sigaction action {};
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Vorlane Hub"));
  QGuiApplication::setOrganizationName(QStringLiteral("Vorlane"));
  installQuitOnSignals(app);

  // Links are received from the very start; the library buffers them until its holder is ready.
  auto links = std::make_shared<vorlane::QtDeepLinkSource>();

  std::unique_ptr<vorlane::state::Container> container;
  QQuickView view;
  view.setTitle(QStringLiteral("Vorlane Hub"));
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.setColor(QColor(0x12, 0x13, 0x16));
  view.resize(1152, 720);
  container = vorlane::startApplication(view, links);
  // Links given on the command line arrive as links from the platform would.
  const auto given = vorlane::linksFromArguments(QCoreApplication::arguments());
  for (const auto& error : given.errors) std::fprintf(stderr, "vorlane-hub: %s\n", error.c_str());
  for (const QUrl& url : given.links) links->deliver(url);
  return QGuiApplication::exec();
}
