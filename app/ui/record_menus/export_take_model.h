#pragma once

// "Export Take": the capture files of one take, ticked here and copied by the dialog's export
// holder from the dependency folder into a folder the user picks.

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/data_models/takes/take.h"
#include "app/state/container.h"
#include "app/state/takes/take_export_controller.h"
#include "app/ui/common/view_models/container_view_model.h"
#include "app/ui/common/view_models/qml_id.h"
#include "app/ui/record_menus/export_check_item.h"
#include "app/ui/record_menus/export_dialog_rules.h"

namespace vorlane {

// What the dialog shows.
struct ExportTakeView {
  Q_GADGET
  QML_VALUE_TYPE(exportTakeView)
  // The offered options, in dialog order.
  Q_PROPERTY(QList<vorlane::ExportCheckItem> rows MEMBER rows)
  Q_PROPERTY(int pageHeight MEMBER pageHeight)
  Q_PROPERTY(bool exporting MEMBER exporting)

 public:
  QList<ExportCheckItem> rows;
  int pageHeight = 0;
  bool exporting = false;
  bool operator==(const ExportTakeView&) const = default;
};

class ExportTakeModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double takeId READ takeIdNumber WRITE setTakeIdNumber NOTIFY takeIdChanged)
  Q_PROPERTY(vorlane::ExportTakeView state READ state NOTIFY stateChanged)

 public:
  explicit ExportTakeModel(QObject* parent = nullptr);
  ~ExportTakeModel() override;

  qint64 takeId() const { return takeId_; }
  double takeIdNumber() const { return qml_id::toQml(takeId_); }
  void setTakeId(qint64 id);
  void setTakeIdNumber(double id) { setTakeId(qml_id::fromQmlOrNone(id)); }
  const ExportTakeView& state() const { return state_; }
  const QList<ExportCheckItem>& rows() const { return state_.rows; }

  Q_INVOKABLE void toggle(int option);
  // Picks the folder, copies the ticked files, opens the folder, reports, and asks to close.
  Q_INVOKABLE void confirm(QQuickItem* context);

 signals:
  void takeIdChanged();
  void stateChanged();
  void closeRequested();

 private:
  void attach(state::Container& container) override;
  void componentComplete() override;
  const Take* take() const;
  QString depsPath() const;
  ExportTakeView viewOf(const Take* take) const;
  void publish();
  static QCoro::Task<> runExport(ExportTakeModel* self, state::WorkGuard alive, QPointer<QQuickItem> context,
                                 state::Container* container, std::string dialog, std::vector<TakeFileCopy> files);

  std::int64_t takeId_ = 0;
  // The key of this dialog's export holder.
  std::string dialog_;
  // The dialog's own ticks: every dialog opens with none, even while the last one still fades out.
  std::set<scenes::ExportCaptureDataOptions> ticked_;
  bool exporting_ = false;
  ExportTakeView state_;
  state::Subscription takeSub_;
  state::Subscription exportSub_;
};

}  // namespace vorlane
