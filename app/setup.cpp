#include "app/setup.h"

#include <QLocale>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>

#include <cstdio>
#include <exception>

#include "app/main.h"
#include "app/platform/crash_reporter.h"
#include "app/platform/mpv_media_player.h"
#include "app/state/engine_container.h"
#include "app/state/platform/deep_link_source_provider.h"
#include "app/state/platform/host_component_providers.h"
#include "app/state/platform/window_manager_provider.h"
#include "app/utils/async.h"
#include "app/ui/common/qml_module_types.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace {
void showStartupError(QQuickView& view, const QString& message) {
  setViewRoot(view, QStringLiteral("Vorlane.Flow"), QStringLiteral("StartupError"), {{QStringLiteral("message"), message}});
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
  try {
    initializeMpvLibrary();
  } catch (const MediaPlayerError& e) {
    // Before the crash reporter: the process output is the only place this can go.
    std::fprintf(stderr,
                 "\n********************************************************************\n"
                 "Vorlane Hub could not initialise its media player (libmpv):\n%s\n"
                 "********************************************************************\n\n",
                 e.what());
    throw;
  }
}

LibraryRun startLibrary(QQuickView& view, std::shared_ptr<DeepLinkSource> links, std::shared_ptr<NativePluginRegistry> plugins) {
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

void loadLibraryView(QQuickView& view, LibraryRun& run) {
  try {
    if (run.setupFailure) std::rethrow_exception(run.setupFailure);
    CrashReporter::install(run.container->read(crashReporterProvider));
    prepareEngine(*view.engine());
    setRootView(view);
    if (view.status() == QQuickView::Error) {
      QStringList errors;
      for (const auto& e : view.errors()) errors << e.toString();
      throw std::runtime_error(errors.join('\n').toStdString());
    }
  } catch (const MediaPlayerError& e) {
    // Start-up ends here: no crash reporter, no root view; the banner is in the process output.
    showStartupError(view, QStringLiteral("Vorlane Hub could not start its media player.\n\n") + QString::fromStdString(e.what()));
  } catch (const std::exception& e) {
    reportUncaught(std::current_exception(), "start-up");
    showStartupError(view, QStringLiteral("Vorlane Hub could not start.\n\n") + QString::fromStdString(e.what()));
  }
}

}  // namespace vorlane
