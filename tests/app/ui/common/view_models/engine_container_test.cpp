/*
 * Checks that view models reach their state through the container attached to the engine that made
 * them. Two runs, each with its own engine, container, settings file and scene folder, live side
 * by side, and a change made in one must not show in the other. The path in a model's state tells
 * which container it reads. It arrives some time after the model is made, so the tests process
 * events until it is there. An engine with nothing attached must still give models, which then
 * stay empty.
 */
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>

#include <memory>

#include "app/main.h"
#include "app/platform/preferences_store.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/engine_container.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/ui/common/view_models/qml_module_types.h"
#include "app/ui/scene_location/scene_location_model.h"
#include "app/utils/async.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/folder_overrides.h"

using namespace vorlane;

namespace {

// One run of the views: an engine tied to a container of its own, with its own settings file and
// automatic scene folder.
struct EngineRun {
  // The folder path is initialised first because the container's override takes it. Both paths
  // carry the run's name, so two runs can share one temporary directory without sharing files.
  EngineRun(const QTemporaryDir& dir, const QString& name)
      : scenes(dir.filePath(name + "/Scenes")),
        container(std::vector<state::Override>{
            state::overrideWithValue(preferencesProvider,
                                     std::make_shared<QtPreferencesStore>(dir.filePath(name + "/p.ini"))),
            fakes::folderAt(scenesFolderProvider, scenes)}) {
    prepareEngine(engine);
    EngineContainer::attach(engine, container);
  }

  // A view model made by this engine, as a screen makes it.
  std::unique_ptr<QObject> create(const char* type) {
    QQmlComponent component(&engine);
    loadFromModule(component, "Vorlane.SceneLocation", type);
    std::unique_ptr<QObject> object(component.create());
    // A failed creation is recorded but does not stop the test; the caller then gets a null
    // pointer, which pathOf turns into an empty path.
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object;
  }

  QString scenes;
  state::Container container;  // outlives the engine's views
  // Declared last, so it is destroyed first, while the container it is attached to still exists.
  QQmlEngine engine;
};

QString pathOf(const std::unique_ptr<QObject>& model) {
  return model ? model->property("state").value<SceneLocationView>().path : QString();
}

TEST(EngineContainer, EachEngineReachesItsOwnContainer) {
  QTemporaryDir dir;
  auto crashes = fakes::FakeCrashReporter::install();
  EngineRun a(dir, "a"), b(dir, "b");
  EXPECT_EQ(EngineContainer::of(&a.engine), &a.container);
  EXPECT_EQ(EngineContainer::of(&b.engine), &b.container);

  // Models are declared after both runs and so are destroyed before the engines that made them.
  auto inA = a.create("SceneLocationModel");
  auto inB = b.create("SceneLocationModel");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return pathOf(inA) == a.scenes && pathOf(inB) == b.scenes; }))
      << pathOf(inA).toStdString() << " | " << pathOf(inB).toStdString();
  // The lookup also works from an object the engine made, not just from the engine itself.
  EXPECT_EQ(EngineContainer::of(inA.get()), &a.container);

  // A change in one run stays there.
  launch(a.container.notifier(sceneLocationControllerProvider).setSceneDefaultLocation("/chosen/in/a"));
  ASSERT_TRUE(fakes::processEventsUntil([&] { return pathOf(inA) == "/chosen/in/a"; }));
  // Checked after the change has reached the first model, so a leak between the runs would have
  // had its chance to show.
  EXPECT_EQ(pathOf(inB), b.scenes);
  EXPECT_EQ(b.container.read(sceneLocationControllerProvider).defaultSceneLocationPath, b.scenes.toStdString());

  // Tying another container replaces the tie; models made from then on reach that one.
  EngineContainer::attach(a.engine, b.container);
  auto later = a.create("SceneLocationModel");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return pathOf(later) == b.scenes; }));
  // The older model still shows the path chosen in the first container although its engine is now
  // tied to the second.
  EXPECT_EQ(pathOf(inA), "/chosen/in/a");
  EXPECT_TRUE(crashes->captured.empty());
}

TEST(EngineContainer, AnEngineWithoutContainerGivesInertModels) {
  QQmlEngine engine;
  prepareEngine(engine);
  EXPECT_EQ(EngineContainer::of(&engine), nullptr);
  QQmlComponent component(&engine);
  loadFromModule(component, "Vorlane.SceneLocation", "SceneLocationModel");
  std::unique_ptr<QObject> model(component.create());
  ASSERT_TRUE(model) << component.errorString().toStdString();
  EXPECT_EQ(EngineContainer::of(model.get()), nullptr);
  EXPECT_EQ(pathOf(model), QString());
  // Nothing is expected of the result: the call has to return without a container and with a null
  // item.
  QMetaObject::invokeMethod(model.get(), "choose", Q_ARG(QQuickItem*, nullptr));
}

}  // namespace
