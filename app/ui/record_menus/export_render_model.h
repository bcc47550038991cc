#pragma once

// "Export Render": the render's files as the service lists them, the kinds ticked, and their
// download into a folder the user picks, through the render's batch export holder.

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/data_models/renders/render.h"
#include "app/state/batch_render_artifact_export_state/batch_export_controller.h"
#include "app/state/container.h"
#include "app/ui/common/view_models/container_view_model.h"
#include "app/ui/common/view_models/qml_id.h"
#include "app/ui/record_menus/export_check_item.h"

namespace vorlane {

// The dialog's kinds, on a base of its own so that the snapshot before it can name them
// (`ExportRenderKinds.FetchDone` in QML: QML tooling of Qt 6.4 finds no enum of a base through the model).
class ExportRenderKinds : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the kinds of the render export dialog")

 public:
  // In the order of the export state's variants.
  enum class ExportState {
    Uninitialized,
    FetchingArtifacts,
    FetchFailed,
    FetchDone,
    Downloading,
    DownloadDone,
    DownloadFailed
  };
  Q_ENUM(ExportState)

  using ContainerViewModel::ContainerViewModel;
};

// What the dialog shows.
struct ExportRenderView {
  Q_GADGET
  QML_VALUE_TYPE(exportRenderView)
  // The export state's variant, an ExportRenderKinds::ExportState as an int (see contentDisplayType.kind).
  Q_PROPERTY(int exportState READ exportStateValue)
  Q_PROPERTY(double progress MEMBER progress)
  Q_PROPERTY(QList<vorlane::ExportCheckItem> rows MEMBER rows)
  Q_PROPERTY(bool canExport MEMBER canExport)
  Q_PROPERTY(bool cancelling MEMBER cancelling)

 public:
  ExportRenderKinds::ExportState exportState = ExportRenderKinds::ExportState::FetchingArtifacts;
  double progress = 0;
  QList<ExportCheckItem> rows;
  bool canExport = false;
  bool cancelling = false;
  int exportStateValue() const { return static_cast<int>(exportState); }
  bool operator==(const ExportRenderView&) const = default;
};

class ExportRenderModel : public ExportRenderKinds {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double renderId READ renderIdNumber WRITE setRenderIdNumber NOTIFY inputChanged)
  // The scene the render belongs to, when the caller knows it (0: unknown).
  Q_PROPERTY(double composableId READ composableIdNumber WRITE setComposableIdNumber NOTIFY inputChanged)
  Q_PROPERTY(vorlane::ExportRenderView state READ state NOTIFY stateChanged)

 public:
  explicit ExportRenderModel(QObject* parent = nullptr);
  ~ExportRenderModel() override;

  qint64 renderId() const { return renderId_; }
  double renderIdNumber() const { return qml_id::toQml(renderId_); }
  void setRenderId(qint64 id);
  void setRenderIdNumber(double id) { setRenderId(qml_id::fromQmlOrNone(id)); }
  qint64 composableId() const { return composableId_; }
  double composableIdNumber() const { return qml_id::toQml(composableId_); }
  void setComposableId(qint64 id);
  void setComposableIdNumber(double id) { setComposableId(qml_id::fromQmlOrNone(id)); }
  const ExportRenderView& state() const { return state_; }
  ExportState exportState() const { return state_.exportState; }
  const QList<ExportCheckItem>& rows() const { return state_.rows; }
  bool canExport() const { return state_.canExport; }

  // Ticks or unticks the kind of the fetched artifact at `index`.
  Q_INVOKABLE void toggle(int index);
  // Asks for a folder, then starts the export; a dismissed picker changes nothing.
  Q_INVOKABLE void exportFiles(QQuickItem* context);
  // Stops a running download first; `closeRequested` when done.
  Q_INVOKABLE void cancel(QQuickItem* context);

 signals:
  void inputChanged();
  void stateChanged();
  void closeRequested();

 private:
  void attach(state::Container& container) override;
  void componentComplete() override;
  const Render* render() const;
  void follow();
  bool exportable() const;
  void publish();
  BatchExportKey exportKey() const { return {uid_, dialog_}; }
  static QCoro::Task<> runExport(ExportRenderModel* self, state::WorkGuard alive, state::Container* container,
                                 BatchExportKey key, std::string prefix);
  static QCoro::Task<> runCancel(ExportRenderModel* self, state::WorkGuard alive, QPointer<QQuickItem> context,
                                 state::Container* container, BatchExportKey key, bool downloading);

  std::int64_t renderId_ = 0;
  std::int64_t composableId_ = 0;
  std::string uid_;
  const std::string dialog_;  // this dialog's export holder, its own
  // The dialog's own ticks: every dialog opens with none, even while the last one still fades out.
  std::vector<RenderArtifactType> ticked_;
  bool picking_ = false;
  bool cancelling_ = false;
  state::Subscription renderSub_;
  state::Subscription exportSub_;
  ExportRenderView state_;
};

}  // namespace vorlane
