#pragma once

// "Create Render": the resolution and output chosen for one take, the estimate against the credit
// balance, and one render request at a time.

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <cstdint>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/data_models/composables/composable_version.h"
#include "app/data_models/renders/renderer_settings.h"
#include "app/data_models/takes/take.h"
#include "app/state/container.h"
#include "app/ui/common/view_models/container_view_model.h"
#include "app/ui/common/view_models/qml_id.h"

namespace vorlane {

// One chip of the dialog: a resolution or an output type.
struct RenderDialogChoice {
  Q_GADGET
  QML_VALUE_TYPE(renderDialogChoice)
  Q_PROPERTY(QString label MEMBER label)
  // What `selectResolution` or `selectOutputType` takes.
  Q_PROPERTY(QString key MEMBER key)
  Q_PROPERTY(bool selected MEMBER selected)

 public:
  QString label;
  QString key;
  bool selected = false;
  bool operator==(const RenderDialogChoice&) const = default;
};

// What the dialog shows.
struct RenderDialogView {
  Q_GADGET
  QML_VALUE_TYPE(renderDialogView)
  // Both the take and the version are known.
  Q_PROPERTY(bool ready MEMBER ready)
  Q_PROPERTY(QString versionLabel MEMBER versionLabel)
  Q_PROPERTY(QList<vorlane::RenderDialogChoice> resolutions MEMBER resolutions)
  Q_PROPERTY(QList<vorlane::RenderDialogChoice> outputTypes MEMBER outputTypes)
  Q_PROPERTY(QString estimateText MEMBER estimateText)
  Q_PROPERTY(bool affordable MEMBER affordable)
  Q_PROPERTY(bool creating MEMBER creating)
  Q_PROPERTY(bool canRender MEMBER canRender)

 public:
  bool ready = false;
  QString versionLabel;
  QList<RenderDialogChoice> resolutions;
  QList<RenderDialogChoice> outputTypes;
  QString estimateText;
  bool affordable = false;
  bool creating = false;
  bool canRender = false;
  bool operator==(const RenderDialogView&) const = default;
};

class RenderDialogModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double takeId READ takeIdNumber WRITE setTakeIdNumber NOTIFY inputChanged)
  Q_PROPERTY(double versionId READ versionIdNumber WRITE setVersionIdNumber NOTIFY inputChanged)
  // "SF Mono" where it is installed, else the system's fixed-width family.
  Q_PROPERTY(QString estimateFamily READ estimateFamily CONSTANT)
  Q_PROPERTY(vorlane::RenderDialogView state READ state NOTIFY stateChanged)

 public:
  explicit RenderDialogModel(QObject* parent = nullptr);
  ~RenderDialogModel() override;

  qint64 takeId() const { return takeId_; }
  double takeIdNumber() const { return qml_id::toQml(takeId_); }
  void setTakeId(qint64 id) { takeId_ = id; }
  void setTakeIdNumber(double id) { setTakeId(qml_id::fromQmlOrNone(id)); }
  qint64 versionId() const { return versionId_; }
  double versionIdNumber() const { return qml_id::toQml(versionId_); }
  void setVersionId(qint64 id) { versionId_ = id; }
  void setVersionIdNumber(double id) { setVersionId(qml_id::fromQmlOrNone(id)); }
  static QString estimateFamily();
  bool ready() const { return take() && version(); }
  QString versionLabel() const;
  QList<RenderDialogChoice> resolutions() const;
  QList<RenderDialogChoice> outputTypes() const;
  std::optional<std::int64_t> estimate() const;
  QString estimateText() const;
  bool affordable() const;
  bool creating() const { return creating_; }
  bool canRender() const;
  const RenderDialogView& state() const { return state_; }

  Q_INVOKABLE void selectResolution(const QString& key);
  Q_INVOKABLE void selectOutputType(const QString& key);
  // Sends the request; `closeRequested` once it has ended and the dialog is still shown.
  Q_INVOKABLE void render(QQuickItem* context);

 signals:
  void inputChanged();
  void stateChanged();
  void closeRequested();

 private:
  void attach(state::Container& container) override;
  void componentComplete() override;
  void publish();
  const Take* take() const;
  const ComposableVersion* version() const;
  static QCoro::Task<> runCreate(RenderDialogModel* self, state::WorkGuard alive, QPointer<QQuickItem> context,
                                 state::Container* container, Take take, std::int64_t versionId,
                                 RendererResolutionKey resolution, RendererFrameFileFormat format);

  std::int64_t takeId_ = 0;
  std::int64_t versionId_ = 0;
  RendererResolutionKey selectedResolution_ = RendererResolutionKey::renderResolution720();
  RendererFrameFileFormat selectedFrameFileFormat_ = RendererFrameFileFormat::png();
  bool creating_ = false;
  // The request has ended: the dialog is closing and takes no second one.
  bool done_ = false;
  state::Subscription takeSub_;
  state::Subscription versionSub_;
  state::Subscription balanceSub_;
  RenderDialogView state_;
};

}  // namespace vorlane
