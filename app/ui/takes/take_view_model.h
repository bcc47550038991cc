#pragma once

// The Takes tab of a scene page: the take feed of the page's request (refreshed
// when the scene's take count grows), the selection shared with the Renders
// tab, and one model per row that shows its row holder (take_row_controller.h)
// and loads its take when shown.

#include <QtQml/qqmlregistration.h>

#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/data_models/common/data_source.h"
#include "app/data_models/common/load_behaviour.h"
#include "app/data_models/takes/take_peek.h"
#include "app/state/container.h"
#include "app/state/scene_detail/take_row_controller.h"
#include "app/ui/common/feeds/paged_feed_model.h"
#include "app/ui/common/feeds/visible_fraction.h"
#include "app/ui/common/view_models/container_view_model.h"
#include "app/ui/common/view_models/qml_id.h"
#include "gql/takes/graphql/request_models/take_feed_request.h"

Q_DECLARE_METATYPE(vorlane::TakePeek)

namespace vorlane {

// Row loads: when first shown (live updates) and when more than half of it
// comes into view.
LoadBehaviour takeCardShowLoad(DataSource feedDataSource, Instant peekUpdatedAt);
LoadBehaviour takeCardVisibleLoad(DataSource feedDataSource, Instant peekUpdatedAt);

class TakeViewModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double composableId READ composableIdNumber WRITE setComposableIdNumber NOTIFY inputChanged)
  Q_PROPERTY(QString composableUid READ composableUid WRITE setComposableUid NOTIFY inputChanged)
  // The scene's current version, whose record the Render buttons need.
  Q_PROPERTY(double versionId READ versionIdNumber WRITE setVersionIdNumber NOTIFY inputChanged)
  // A PagedFeedModel; typed loosely so that the module needs no foreign type
  // data.
  Q_PROPERTY(QObject* feed READ feedObject NOTIFY feedChanged)
  Q_PROPERTY(bool hasVersionRecord READ hasVersionRecord NOTIFY versionChanged)
  // Every loaded row's take uid, in order.
  Q_PROPERTY(QStringList rowIds READ rowIds NOTIFY rowsChanged)

 public:
  explicit TakeViewModel(QObject* parent = nullptr);
  ~TakeViewModel() override;

  qint64 composableId() const { return composableId_; }
  double composableIdNumber() const { return qml_id::toQml(composableId_); }
  void setComposableId(qint64 id);
  void setComposableIdNumber(double id) { setComposableId(qml_id::fromQmlOrNone(id)); }
  QString composableUid() const { return composableUid_; }
  void setComposableUid(const QString& uid);
  double versionIdNumber() const { return qml_id::toQml(versionId_); }
  void setVersionIdNumber(double id);
  QString requestId() const;
  PagedFeedModel* feed() const { return feed_; }
  QObject* feedObject() const { return feed_; }
  bool hasVersionRecord() const { return hasVersionRecord_; }
  QStringList rowIds() const { return rowIds_; }
  std::optional<gql::TakeFeedRequest> request() const { return request_; }

  // The service deleted these takes from the row menu's batch delete.
  Q_INVOKABLE void takesDeleted(const QStringList& uids);

 signals:
  void inputChanged();
  void feedChanged();
  void versionChanged();
  void rowsChanged();

 private:
  void attach(state::Container& container) override;
  void componentComplete() override;
  void start();
  void followVersion();
  void updateVersionRecord();
  void updateRowIds();

  std::int64_t composableId_ = 0;
  QString composableUid_;
  std::int64_t versionId_ = 0;
  bool completed_ = false;
  std::optional<gql::TakeFeedRequest> request_;
  PagedFeedModel* feed_ = nullptr;
  bool hasVersionRecord_ = false;
  QStringList rowIds_;
  state::Subscription feedKeepAlive_;
  state::Subscription scene_;
  state::Subscription version_;
};

// A row's kinds, on a base of its own so that the snapshot before it can name them
// (`TakeCardKinds.Progress` in QML: QML tooling of Qt 6.4 finds no enum of a base through the model).
class TakeCardKinds : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the kinds of a take row")

 public:
  enum class CellKind { Nothing, Progress, Error, Indeterminate, Downloaded, NotDownloaded, Text };
  Q_ENUM(CellKind)

  using ContainerViewModel::ContainerViewModel;
};

// What a row shows of its take.
struct TakeCardView {
  Q_GADGET
  QML_VALUE_TYPE(takeCardView)
  Q_PROPERTY(bool synced MEMBER synced)
  Q_PROPERTY(double sequenceNumber MEMBER sequenceNumber)
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(QString typeText MEMBER typeText)
  Q_PROPERTY(QString orientation MEMBER orientation)
  Q_PROPERTY(QString backplate MEMBER backplate)
  Q_PROPERTY(QString renderCount MEMBER renderCount)
  // The download cell, a TakeCardKinds::CellKind as an int (see contentDisplayType.kind); Text
  // shows the status in `cellTitle`.
  Q_PROPERTY(int cellKind READ cellKindValue)
  Q_PROPERTY(double cellProgress MEMBER cellProgress)
  Q_PROPERTY(QString cellTitle MEMBER cellTitle)
  Q_PROPERTY(QString cellMessage MEMBER cellMessage)
  Q_PROPERTY(bool cellRetry MEMBER cellRetry)

 public:
  bool synced = false;
  double sequenceNumber = 0;
  QString name;
  QString typeText;
  QString orientation;
  QString backplate;
  QString renderCount;
  TakeCardKinds::CellKind cellKind = TakeCardKinds::CellKind::Nothing;
  double cellProgress = 0;
  QString cellTitle;
  QString cellMessage;
  bool cellRetry = false;
  int cellKindValue() const { return static_cast<int>(cellKind); }
  bool operator==(const TakeCardView&) const = default;
};

class TakeCardModel : public TakeCardKinds {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vorlane::TakeViewModel* view READ view WRITE setView NOTIFY inputChanged)
  Q_PROPERTY(QVariant peek READ peek WRITE setPeek NOTIFY inputChanged)
  Q_PROPERTY(int dataSource READ dataSource WRITE setDataSource NOTIFY inputChanged)
  // Ids are whole numbers beyond int's range: held as doubles.
  Q_PROPERTY(double takeId READ takeIdNumber NOTIFY inputChanged)
  Q_PROPERTY(QString uid READ uid NOTIFY inputChanged)
  Q_PROPERTY(QString peekText READ peekText NOTIFY inputChanged)
  // Whether the row is in the selection, for the Render button's look.
  Q_PROPERTY(bool selected MEMBER selected_ NOTIFY inputChanged)
  Q_PROPERTY(vorlane::TakeCardView state READ state NOTIFY stateChanged)

 public:
  explicit TakeCardModel(QObject* parent = nullptr);
  ~TakeCardModel() override;

  TakeViewModel* view() const { return view_; }
  void setView(TakeViewModel* view);
  QVariant peek() const { return peek_ ? QVariant::fromValue(*peek_) : QVariant(); }
  void setPeek(const QVariant& peek);
  int dataSource() const { return static_cast<int>(dataSource_); }
  void setDataSource(int source);
  qint64 takeId() const { return peek_ ? peek_->id : 0; }
  double takeIdNumber() const { return qml_id::toQml(takeId()); }
  QString uid() const { return peek_ ? QString::fromStdString(peek_->uid) : QString(); }
  QString peekText() const { return peek_ ? QString::fromStdString(peek_->toString()) : QString(); }
  const TakeCardView& state() const { return state_; }
  bool synced() const { return state_.synced; }
  const QString& name() const { return state_.name; }
  const QString& typeText() const { return state_.typeText; }
  const QString& orientation() const { return state_.orientation; }
  const QString& backplate() const { return state_.backplate; }
  const QString& renderCount() const { return state_.renderCount; }
  CellKind cellKind() const { return state_.cellKind; }
  const QString& cellTitle() const { return state_.cellTitle; }
  const QString& cellMessage() const { return state_.cellMessage; }
  bool cellRetry() const { return state_.cellRetry; }

  // The part of the row on screen, 0 to 1.
  Q_INVOKABLE void visibleFraction(double fraction);
  // The retry of the download cell's error mark.
  Q_INVOKABLE void retryCell();
  // Before the row's menu opens: the selection it acts on, this take alone
  // unless selected.
  // `selection` is the list's TakeSelectionModel.
  Q_INVOKABLE QStringList prepareMenu(QObject* selection);

 signals:
  void inputChanged();
  void stateChanged();

 private:
  void attach(state::Container&) override {}
  void componentComplete() override;
  void start();
  void follow();

  QPointer<TakeViewModel> view_;
  std::optional<TakePeek> peek_;
  DataSource dataSource_ = DataSource::Link;
  bool completed_ = false;
  // The row holder followed, once the card has a take and a list.
  std::optional<TakeRowKey> row_;
  HalfShown shown_;
  bool selected_ = false;
  state::Subscription subscription_;
  TakeCardView state_;
};

}  // namespace vorlane
