// The vorlane-hub program: a launcher on QtCore alone. A second start hands
// its links to the running instance and the media player check loads only libmpv; everything
// else loads the application (the host's module, which brings vorlane_app) and runs it. Loading
// that half-gigabyte library is most of a start, which the handover and the check never pay.

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/platform/command_line_links.h"
#include "app/platform/mpv_library.h"
#include "host/handover.h"
#include "host/instance_client.h"

namespace {

int g_hostSignalFds[2] = {-1, -1};

void onHostTerminate(int) {
  const char byte = 1;
  // Only async-signal-safe work here: the event loop picks it up.
  [[maybe_unused]] auto n = ::write(g_hostSignalFds[0], &byte, 1);
}

// SIGTERM and SIGINT end the process through the normal path: from its first instruction on, a
// signal is kept on a socket pair, and the application's loop quits once it reads it.
void catchQuitSignals() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_hostSignalFds) != 0) return;
  struct sigaction action {};
  action.sa_handler = onHostTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// The module beside this program (its link-time name), found through the program's own path.
QString applicationModulePath() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const QString program = n > 0 ? QString::fromLocal8Bit(self, n) : QString();
  return QFileInfo(program).absoluteDir().filePath(QStringLiteral(VORLANE_HUB_MODULE));
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace vorlane;
  using namespace vorlane::host;
  if (argc == 2 && std::strcmp(argv[1], kCheckMediaPlayerArgument) == 0) return checkMediaPlayer();
  catchQuitSignals();
  // A second start only passes its links on: it needs no windowing system, no application object
  // and no application library.
  // Should the instance end in between, the full start follows. Without the session's runtime
  // folder the channel's folder is Qt's, known once there is an application.
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    const QString folder = instanceChannelFolder();
    if (instanceListens(folder) && instanceLockHeld(folder)) {
      QStringList arguments;
      for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
      const CommandLineLinks given = linksFromArguments(arguments);
      reportLinkErrors(given);
      return handLinksOver(folder, given.links);
    }
  }
  QLibrary module(applicationModulePath());
  // Its objects live until the process ends, past the return from its entry.
  module.setLoadHints(QLibrary::PreventUnloadHint);
  auto* run = reinterpret_cast<int (*)(int, char**, int)>(module.resolve("vorlane_hub_run"));
  if (!run) {
    std::fprintf(stderr, "vorlane-hub: cannot load the application: %s\n", qPrintable(module.errorString()));
    return 1;
  }
  return run(argc, argv, g_hostSignalFds[1]);
}
