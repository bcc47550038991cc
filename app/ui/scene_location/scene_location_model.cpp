/*
 * Shows the default scene location to QML and asks the user to change it. choose() gives the
 * controller a function that opens the dialog, so the controller decides when to ask; the new
 * state comes back through the subscription made in attach().
 */
#include "app/ui/scene_location/scene_location_model.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

#include <QCoro/QCoroSignal>

#include <memory>
#include <stdexcept>

#include "app/platform/signal_bridge.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/ui/common/view_models/qml_module_types.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/utils/async.h"

namespace vorlane {

QCoro::Task<std::optional<bool>> showSceneLocationDialog(QPointer<QQuickItem> context) {
  QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
  if (!engine || !context->window()) throw std::runtime_error("no view to show the scene location dialog in");
  QQmlComponent component(engine);
  loadFromModule(component, QStringLiteral("Vorlane.SceneLocation"), QStringLiteral("SceneLocationDialog"));
  // Owned by the coroutine, so the dialog lives until the answer arrives and is destroyed on
  // return.
  std::unique_ptr<QObject> dialog(
      component.createWithInitialProperties({{"parent", QVariant::fromValue(context->window()->contentItem())}}));
  if (!dialog) throw std::runtime_error("scene location dialog failed: " + component.errorString().toStdString());
  SignalBridge bridge;
  // The signal belongs to a type declared in QML, so it is connected by name.
  QObject::connect(dialog.get(), SIGNAL(answered(int)), &bridge, SLOT(fireInt(int)));
  QMetaObject::invokeMethod(dialog.get(), "open");
  const int answer = co_await qCoro(&bridge, &SignalBridge::firedInt);
  // Negative means closed without an answer, 1 is "Manual" and 0 is "Auto".
  if (answer < 0) co_return std::nullopt;
  co_return answer == 1;
}

SceneLocationModel::SceneLocationModel(QObject* parent) : ContainerViewModel(parent) {}

void SceneLocationModel::attach(state::Container& container) {
  subscription_ = followSnapshot(
      container, sceneLocationControllerProvider, state_,
      [](const SceneLocationState& s) {
        return SceneLocationView{QString::fromStdString(s.defaultSceneLocationPath),
                                 s.kind == SceneLocationState::Kind::userSelected};
      },
      [this] { emit stateChanged(); });
}

SceneLocationModel::~SceneLocationModel() = default;

void SceneLocationModel::choose(QQuickItem* context) {
  if (!container_) return;
  // Becomes null if the item is destroyed before the dialog is requested; showSceneLocationDialog
  // then throws instead of using a dead pointer.
  QPointer<QQuickItem> where(context);
  launch(container_->notifier(sceneLocationControllerProvider).selectSceneDefaultLocation([where] {
    return showSceneLocationDialog(where);
  }),
         "select scene location");
}

}  // namespace vorlane

#include "moc_scene_location_model.cpp"
