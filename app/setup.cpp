#include "app/setup.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QThreadPool>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "app/main.h"
#include "app/platform/crash_reporter.h"
#include "app/platform/mpv_media_player.h"
#include "app/platform/program_run.h"
#include "app/state/engine_container.h"
#include "app/state/platform/deep_link_source_provider.h"
#include "app/state/platform/host_component_providers.h"
#include "app/state/platform/window_manager_provider.h"
#include "app/ui/common/view_models/after_frame.h"
#include "app/ui/common/view_models/qml_module_types.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace {
void showStartupError(QQuickView& view, const QString& message) {
  setViewRoot(view, QStringLiteral("Vorlane.Flow"), QStringLiteral("StartupError"),
              {{QStringLiteral("message"), message}});
}

// Set-up's failure, kept for the start-up that launched it.
QCoro::Task<> runSetup(state::Container& container, std::shared_ptr<DeepLinkSource> links,
                       std::shared_ptr<std::exception_ptr> failure) {
  try {
    co_await setup(container, std::move(links));
  } catch (...) {
    *failure = std::current_exception();
  }
}
}  // namespace

QCoro::Task<> setup(state::Container& container, std::shared_ptr<DeepLinkSource> links) {
  // The one supported locale, for every text and number the views format.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  co_await container.read(appLinksStaticProvider)->setup(std::move(links));
  initRootLogger();
  // The sign-in service has no set-up step here.
  prepareMpvLibrary();
}

LibraryRun startLibrary(QQuickView& view, std::shared_ptr<DeepLinkSource> links,
                        std::shared_ptr<NativePluginRegistry> plugins) {
  LibraryRun run;
  run.container = std::make_unique<state::Container>(
      std::vector<state::Override>{state::overrideWithValue(mainWindowProvider, QPointer<QWindow>(&view)),
                                   state::overrideWithValue(nativePluginRegistryProvider, std::move(plugins))});
  EngineContainer::attach(*view.engine(), *run.container);
  // Every step of set-up completes without waiting on the loop.
  auto setupFailure = std::make_shared<std::exception_ptr>();
  launch(runSetup(*run.container, std::move(links), setupFailure), "setup");
  run.setupFailure = *setupFailure;
  return run;
}

namespace {

// A media player library that cannot serve players ends start-up, its banner in the process
// output, where it is the only trace before the crash reporter.
void reportMediaPlayerFailure(const QPointer<QQuickView>& target, const std::string& failure) {
  std::fprintf(stderr,
               "\n********************************************************************\n"
               "Vorlane Hub could not initialise its media player (libmpv):\n%s\n"
               "********************************************************************\n\n",
               failure.c_str());
  if (target) {
    showStartupError(
        *target, QStringLiteral("Vorlane Hub could not start its media player.\n\n") + QString::fromStdString(failure));
  }
}

QStringList mediaPlayerCheckArguments() { return {QString::fromLatin1(kCheckMediaPlayerArgument)}; }

QCoro::Task<> checkMediaPlayerInChild(QPointer<QQuickView> target, QString checker) {
  try {
    // Loading the library alone takes up to a second on a loaded machine: the window's first
    // pages go first.
    co_await runProgramForOutput(checker, mediaPlayerCheckArguments(), std::chrono::seconds(60),
                                 RunPriority::Background);
  } catch (const ProgramRunError& e) {
    reportMediaPlayerFailure(target, e.what());
  }
}

// The media player library is checked once the root view's first frame is up, off the loop:
// loading it takes up to a second, and in a child it leaves this process without its mappings
// until a player needs them.
void checkMediaPlayerAfterFirstFrame(QQuickView& view, const QString& checker) {
  QPointer<QQuickView> target(&view);
  afterNextFrame(&view, &view, [target, checker] {
    if (!checker.isEmpty()) {
      launch(checkMediaPlayerInChild(target, checker), "media player check");
      return;
    }
    QThreadPool::globalInstance()->start([target] {
      std::string failure;
      try {
        initializeMpvLibrary();
      } catch (const MediaPlayerError& e) {
        failure = e.what();
      }
      if (failure.empty()) return;
      QMetaObject::invokeMethod(QCoreApplication::instance(),
                                [target, failure] { reportMediaPlayerFailure(target, failure); });
    });
  });
}

}  // namespace

void loadLibraryView(QQuickView& view, LibraryRun& run) {
  // The error page is a type of the library's modules too.
  prepareEngine(*view.engine(), ControlsStyle::BeforeFirstControls);
  try {
    if (run.setupFailure) std::rethrow_exception(run.setupFailure);
    CrashReporter::install(run.container->read(crashReporterProvider));
    setRootView(view);
    if (view.status() == QQuickView::Error) {
      QStringList errors;
      for (const auto& e : view.errors()) errors << e.toString();
      throw std::runtime_error(errors.join('\n').toStdString());
    }
    checkMediaPlayerAfterFirstFrame(view, run.mediaPlayerChecker);
  } catch (const std::exception& e) {
    reportUncaught(std::current_exception(), "start-up");
    showStartupError(view, QStringLiteral("Vorlane Hub could not start.\n\n") + QString::fromStdString(e.what()));
  }
}

}  // namespace vorlane
