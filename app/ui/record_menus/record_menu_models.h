#pragma once

// The take and render context menus behind their views. A menu freezes its record's elements and
// the selection when it opens; an action re-checks the record's present state first and does
// nothing when the action no longer applies. The views open the dialogs the model asks for.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/ui/common/view_models/container_view_model.h"
#include "app/ui/common/view_models/qml_id.h"
#include "app/ui/record_menus/record_menus.h"

namespace vorlane {

// The uid kind and the logger of one module's batch delete.
enum class BatchDeleteKind { takes, renders };

// Deletes `uids` at the service and reports over the dialog `route` (a confirmation dialog) while
// it is open: the toast of what was deleted, or "Batch Delete Error"; closes the dialog when the
// request has ended. Gives the deleted uids, none on a failure.
QCoro::Task<std::optional<scenes::UidSet>> batchDelete(state::Container* container, BatchDeleteKind kind,
                                                       scenes::UidSet uids, QPointer<QObject> route);

class RecordMenuModel : public vorlane::ContainerViewModel {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QStringList selection MEMBER selection_ NOTIFY selectionChanged)
  // The frozen elements: {separator, label, action, name, destructive, enabled, tooltip}.
  Q_PROPERTY(QVariantList elements READ elements NOTIFY elementsChanged)
  Q_PROPERTY(bool available READ available NOTIFY availableChanged)
  Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)

 public:
  using ContainerViewModel::ContainerViewModel;

  QVariantList elements() const { return scenes::toVariant(frozen_); }
  virtual bool available() const { return false; }
  bool deleting() const { return deleting_; }

  // Builds the elements from the record's state and the selection of this moment.
  Q_INVOKABLE void freeze();
  // Runs the frozen element at `index` when the record still offers it; context is the view.
  Q_INVOKABLE void trigger(int index, QQuickItem* context);
  // "Confirm" of the delete confirmation `route`: one deletion of the frozen uids at a time.
  Q_INVOKABLE bool confirmDelete(QObject* route);

  const scenes::MenuElements& frozenElements() const { return frozen_; }

 signals:
  void selectionChanged();
  void elementsChanged();
  void availableChanged();
  void deletingChanged();
  // What the view opens: a copy dialog (for CopyUid or CopyErrorDetails), the delete
  // confirmation, the rename dialog and the export dialog.
  void copyRequested(vorlane::scenes::MenuActions::Action action, const QString& text, const QString& kind);
  void deleteConfirmationRequested(const QString& title, const QString& body);
  void renameRequested(const QString& title, const QString& prompt, const QString& hint);
  void exportRequested(const QString& title);
  // The service deleted these uids (also when the view that asked is gone).
  void deleted(const QStringList& uids);

 protected:
  void attach(state::Container&) override {}
  virtual scenes::MenuElements currentMenu(const scenes::UidSet&) const { return {}; }
  virtual std::string ownUid() const { return {}; }
  virtual QString deleteBody(std::size_t) const { return {}; }
  virtual BatchDeleteKind deleteKind() const { return BatchDeleteKind::takes; }
  virtual void run(const scenes::MenuElement&, QQuickItem*) {}
  // The element of `current` that stands where the frozen one at `index` stood: the same action,
  // its same occurrence.
  std::optional<scenes::MenuElement> stillOffered(int index) const;
  static QCoro::Task<> deleteRun(RecordMenuModel* self, state::WorkGuard alive, state::Container* container,
                                 BatchDeleteKind kind, scenes::UidSet uids, QPointer<QObject> route);

  QStringList selection_;
  scenes::MenuElements frozen_;
  scenes::UidSet frozenUids_;
  bool deleting_ = false;
};

class TakeMenuModel : public vorlane::RecordMenuModel {
  Q_OBJECT
  QML_ELEMENT
  // Numbers as QML holds them (exact to 2^53).
  Q_PROPERTY(double takeId READ takeIdNumber WRITE setTakeIdNumber NOTIFY recordChanged)
  Q_PROPERTY(QString takeUid MEMBER takeUid_ NOTIFY recordChanged)
  Q_PROPERTY(double sequenceNumber READ sequenceNumberValue WRITE setSequenceNumberValue NOTIFY recordChanged)

 public:
  using RecordMenuModel::RecordMenuModel;
  qint64 takeId() const { return takeId_; }
  void setTakeId(qint64 id);
  double takeIdNumber() const { return qml_id::toQml(takeId_); }
  void setTakeIdNumber(double id) { setTakeId(qml_id::fromQmlOrNone(id)); }
  double sequenceNumberValue() const { return double(sequenceNumber_); }
  void setSequenceNumberValue(double n) {
    sequenceNumber_ = qint64(n);
    emit recordChanged();
  }
  // A take menu is offered for any take; its elements say what is known.
  bool available() const override { return true; }

  // The rename dialog's text: nothing is sent for no name (blanks alone) or an unchanged one.
  Q_INVOKABLE void rename(const QString& text, QQuickItem* context);

 signals:
  void recordChanged();

 private:
  void componentComplete() override;
  void observe();
  scenes::MenuElements currentMenu(const scenes::UidSet& selection) const override;
  std::string ownUid() const override { return takeUid_.toStdString(); }
  QString deleteBody(std::size_t count) const override;
  BatchDeleteKind deleteKind() const override { return BatchDeleteKind::takes; }
  void run(const scenes::MenuElement& element, QQuickItem* context) override;
  static QCoro::Task<> renameRun(state::Container* container, std::int64_t takeId, std::string name,
                                 QPointer<QQuickItem> context);

  qint64 takeId_ = 0;
  QString takeUid_;
  qint64 sequenceNumber_ = 0;
  bool completed_ = false;
  state::Subscription sub_;
};

class RenderMenuModel : public vorlane::RecordMenuModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double renderId READ renderIdNumber WRITE setRenderIdNumber NOTIFY recordChanged)

 public:
  using RecordMenuModel::RecordMenuModel;
  qint64 renderId() const { return renderId_; }
  void setRenderId(qint64 id);
  double renderIdNumber() const { return qml_id::toQml(renderId_); }
  void setRenderIdNumber(double id) { setRenderId(qml_id::fromQmlOrNone(id)); }
  // Only a synced render has a menu.
  bool available() const override;

 signals:
  void recordChanged();

 private:
  void componentComplete() override;
  void observe();
  const Render* render() const;
  scenes::MenuElements currentMenu(const scenes::UidSet& selection) const override;
  std::string ownUid() const override;
  QString deleteBody(std::size_t count) const override;
  BatchDeleteKind deleteKind() const override { return BatchDeleteKind::renders; }
  void run(const scenes::MenuElement& element, QQuickItem* context) override;
  static QCoro::Task<> commandRun(state::Container* container, std::int64_t renderId, bool retry,
                                  QPointer<QQuickItem> context);

  qint64 renderId_ = 0;
  bool completed_ = false;
  state::Subscription sub_;
};

}  // namespace vorlane
