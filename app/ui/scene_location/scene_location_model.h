#pragma once

// The default scene location as the settings tab shows it, and its "Default Scene Location" entry:
// the dialog over the tab's window, whose answer goes to the scene location holder.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/ui/common/view_models/container_view_model.h"

namespace vorlane {

// Shows the "Set Default Scene Location" dialog over the window of `context`: true for "Manual",
// false for "Auto", none when it was closed without an answer.
QCoro::Task<std::optional<bool>> showSceneLocationDialog(QPointer<QQuickItem> context);

// What the entry shows of the scene location state.
struct SceneLocationView {
  Q_GADGET
  QML_VALUE_TYPE(sceneLocationView)
  Q_PROPERTY(QString path MEMBER path)
  Q_PROPERTY(bool userSelected MEMBER userSelected)

 public:
  QString path;
  bool userSelected = false;
  bool operator==(const SceneLocationView&) const = default;
};

class SceneLocationModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vorlane::SceneLocationView state READ state NOTIFY stateChanged)

 public:
  explicit SceneLocationModel(QObject* parent = nullptr);
  ~SceneLocationModel() override;

  const SceneLocationView& state() const { return state_; }

  // Lets the user choose between a folder of their own and the automatic one.
  Q_INVOKABLE void choose(QQuickItem* context);

 signals:
  void stateChanged();

 private:
  void attach(state::Container& container) override;

  state::Subscription subscription_;
  SceneLocationView state_;
};

}  // namespace vorlane
