#pragma once

// The Open button of a scene page: whether Blender can open the shown version now, the launch
// (the link add-on re-probed first), and the failed launches as "Plugin Error" toasts, once each.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/state/http_connection/plugin_state.h"
#include "app/ui/common/view_models/container_view_model.h"
#include "app/ui/common/view_models/qml_id.h"

namespace vorlane {

// The button's kinds, on a base of its own so that the snapshot before it can name them
// (`OpenButtonKinds.Open` in QML: QML tooling of Qt 6.4 finds no enum of a base through the model).
class OpenButtonKinds : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the kinds of the Open button")

 public:
  enum class Control { Nothing, InvalidBlenderVersion, PluginNotInitialised, Opening, Opened, Open };
  Q_ENUM(Control)

  using ContainerViewModel::ContainerViewModel;
};

// What the button shows.
struct OpenButtonView {
  Q_GADGET
  QML_VALUE_TYPE(openButtonView)
  // An OpenButtonKinds::Control, as an int (see contentDisplayType.kind).
  Q_PROPERTY(int control READ controlValue)

 public:
  OpenButtonKinds::Control control = OpenButtonKinds::Control::Nothing;
  int controlValue() const { return static_cast<int>(control); }
  bool operator==(const OpenButtonView&) const = default;
};

class OpenButtonModel : public OpenButtonKinds {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double composableId READ composableIdNumber WRITE setComposableIdNumber NOTIFY inputChanged)
  Q_PROPERTY(QString composableUid READ composableUid WRITE setComposableUid NOTIFY inputChanged)
  Q_PROPERTY(double versionId READ versionIdNumber WRITE setVersionIdNumber NOTIFY inputChanged)
  Q_PROPERTY(QQuickItem* context MEMBER context_ NOTIFY inputChanged)
  Q_PROPERTY(vorlane::OpenButtonView state READ state NOTIFY stateChanged)

 public:
  explicit OpenButtonModel(QObject* parent = nullptr);
  ~OpenButtonModel() override;

  qint64 composableId() const { return composableId_; }
  double composableIdNumber() const { return qml_id::toQml(composableId_); }
  void setComposableId(qint64 id);
  void setComposableIdNumber(double id) { setComposableId(qml_id::fromQmlOrNone(id)); }
  QString composableUid() const { return composableUid_; }
  void setComposableUid(const QString& uid);
  qint64 versionId() const { return versionId_; }
  void setVersionId(qint64 id);
  // QML numbers are doubles; ids stay well inside their exact range.
  double versionIdNumber() const { return qml_id::toQml(versionId_); }
  void setVersionIdNumber(double id) { setVersionId(qml_id::fromQmlOrNone(id)); }
  const OpenButtonView& state() const { return state_; }

  // "Invalid Blender Version" tapped: says which versions work.
  Q_INVOKABLE void explainInvalidVersion();
  Q_INVOKABLE void open();

 signals:
  void inputChanged();
  void stateChanged();

 private:
  void attach(state::Container& container) override;
  void componentComplete() override;
  void follow();
  Control control() const;
  void publish();
  void checkBlendFile();
  // `check` is stale once the page goes or a later check begins.
  static QCoro::Task<> checkBlendFileOf(OpenButtonModel* self, state::WorkGuard check, state::Container* container,
                                        std::string uid);
  static QCoro::Task<> launchPrepared(OpenButtonModel* self, state::WorkGuard alive, state::Container* container,
                                      std::int64_t composableId, std::string uid, QString blendFile,
                                      QString executable);
  void onPluginChanged(const PluginState& previous, const PluginState& next);

  std::int64_t composableId_ = 0;
  QString composableUid_;
  std::int64_t versionId_ = 0;
  QPointer<QQuickItem> context_;
  bool started_ = false;
  state::Subscription blender_;
  state::Subscription plugin_;
  state::Subscription version_;
  state::Subscription opening_;
  std::string openingUid_;
  // The .blend check: none until it first answers; its last answer stays while it runs again.
  std::optional<bool> blendExists_;
  QString blendFile_;
  state::WorkTurns checks_;
  std::optional<std::int64_t> toastedErrorAt_;
  OpenButtonView state_;
};

}  // namespace vorlane
