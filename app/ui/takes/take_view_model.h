#pragma once

// The Takes tab of a scene page: the take feed of the page's request (refreshed
// when the scene's take count grows), the selection shared with the Renders
// tab, and one model per row that keeps its take live, fetches its files and
// takes the row off the list once the take is deleted.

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
#include "app/ui/common/container_view_model.h"
#include "app/ui/common/visible_fraction.h"
#include "app/ui/common/paged_feed_model.h"
#include "app/ui/takes/take_view_tables.h"
#include "gql/takes/graphql/request_models/take_feed_request.h"

Q_DECLARE_METATYPE(vorlane::TakePeek)

namespace vorlane {

// Row loads: when first shown (live updates) and when more than half of it
// comes into view.
LoadBehaviour takeCardShowLoad(DataSource feedDataSource, Instant peekUpdatedAt);
LoadBehaviour takeCardVisibleLoad(DataSource feedDataSource, Instant peekUpdatedAt);
// The load of a take's own version, for its download cell.
LoadBehaviour takeCardVersionLoad();

class TakeViewModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int composableId READ composableId WRITE setComposableId NOTIFY inputsChanged)
  Q_PROPERTY(QString composableUid READ composableUid WRITE setComposableUid NOTIFY inputsChanged)
  // The scene's current version, whose record the Render buttons need.
  Q_PROPERTY(double versionId READ versionIdNumber WRITE setVersionIdNumber NOTIFY inputsChanged)
  Q_PROPERTY(QString requestId READ requestId NOTIFY feedChanged)
  // A PagedFeedModel; typed loosely so that the module needs no foreign type
  // data.
  Q_PROPERTY(QObject* feed READ feedObject NOTIFY feedChanged)
  Q_PROPERTY(bool hasVersionRecord READ hasVersionRecord NOTIFY versionChanged)
  // Every loaded row's take uid, in order.
  Q_PROPERTY(QStringList rowIds READ rowIds NOTIFY rowsChanged)

 public:
  explicit TakeViewModel(QObject* parent = nullptr);
  ~TakeViewModel() override;

  int composableId() const { return static_cast<int>(composableId_); }
  void setComposableId(int id);
  QString composableUid() const { return composableUid_; }
  void setComposableUid(const QString& uid);
  double versionIdNumber() const { return static_cast<double>(versionId_); }
  void setVersionIdNumber(double id);
  QString requestId() const;
  PagedFeedModel* feed() const { return feed_; }
  QObject* feedObject() const { return feed_; }
  bool hasVersionRecord() const;
  QStringList rowIds() const { return rowIds_; }
  std::optional<gql::TakeFeedRequest> request() const { return request_; }

  // A row's take turned deleted a second ago: its row and its cached entry go.
  void removeDeletedTake(const std::string& uid);
  // The service deleted these takes from the row menu's batch delete.
  Q_INVOKABLE void takesDeleted(const QStringList& uids);

 signals:
  void inputsChanged();
  void feedChanged();
  void versionChanged();
  void rowsChanged();

 private:
  void attach(state::Container& container) override;
  void componentComplete() override;
  void start();
  void followVersion();
  void updateRowIds();

  std::int64_t composableId_ = 0;
  QString composableUid_;
  std::int64_t versionId_ = 0;
  bool completed_ = false;
  std::optional<gql::TakeFeedRequest> request_;
  PagedFeedModel* feed_ = nullptr;
  QStringList rowIds_;
  state::Subscription feedKeepAlive_;
  state::Subscription scene_;
  state::Subscription version_;
};

class TakeCardModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vorlane::TakeViewModel* view READ view WRITE setView NOTIFY inputsChanged)
  Q_PROPERTY(QVariant peek READ peek WRITE setPeek NOTIFY inputsChanged)
  Q_PROPERTY(int dataSource READ dataSource WRITE setDataSource NOTIFY inputsChanged)
  // Ids are whole numbers beyond int's range: held as doubles.
  Q_PROPERTY(double takeId READ takeIdNumber NOTIFY inputsChanged)
  Q_PROPERTY(QString uid READ uid NOTIFY inputsChanged)
  Q_PROPERTY(QString peekText READ peekText NOTIFY inputsChanged)
  Q_PROPERTY(bool synced READ synced NOTIFY changed)
  Q_PROPERTY(double sequenceNumber READ sequenceNumber NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString typeText READ typeText NOTIFY changed)
  Q_PROPERTY(QString orientation READ orientation NOTIFY changed)
  Q_PROPERTY(QString backplate READ backplate NOTIFY changed)
  Q_PROPERTY(QString renderCount READ renderCount NOTIFY changed)
  // The download cell; Text shows the status in `cellTitle`.
  Q_PROPERTY(CellKind cellKind READ cellKind NOTIFY changed)
  Q_PROPERTY(double cellProgress READ cellProgress NOTIFY changed)
  Q_PROPERTY(QString cellTitle READ cellTitle NOTIFY changed)
  Q_PROPERTY(QString cellMessage READ cellMessage NOTIFY changed)
  Q_PROPERTY(bool cellRetry READ cellRetry NOTIFY changed)
  // Whether the row is in the selection, for the Render button's look.
  Q_PROPERTY(bool selected MEMBER selected_ NOTIFY selectedChanged)

 public:
  enum class CellKind { Nothing, Progress, Error, Indeterminate, Downloaded, NotDownloaded, Text };
  Q_ENUM(CellKind)

  explicit TakeCardModel(QObject* parent = nullptr);
  ~TakeCardModel() override;

  TakeViewModel* view() const { return view_; }
  void setView(TakeViewModel* view);
  QVariant peek() const { return peek_ ? QVariant::fromValue(*peek_) : QVariant(); }
  void setPeek(const QVariant& peek);
  int dataSource() const { return static_cast<int>(dataSource_); }
  void setDataSource(int source);
  qint64 takeId() const { return peek_ ? peek_->id : 0; }
  double takeIdNumber() const { return static_cast<double>(takeId()); }
  QString uid() const { return peek_ ? QString::fromStdString(peek_->uid) : QString(); }
  QString peekText() const { return peek_ ? QString::fromStdString(peek_->toString()) : QString(); }
  bool synced() const;
  double sequenceNumber() const;
  QString name() const;
  QString typeText() const;
  QString orientation() const;
  QString backplate() const;
  QString renderCount() const;
  CellKind cellKind() const;
  double cellProgress() const { return cell_.progress; }
  QString cellTitle() const { return cell_.title; }
  QString cellMessage() const { return cell_.message; }
  bool cellRetry() const { return cell_.retry != scenes::TakeDownloadCell::Retry::none; }
  const scenes::TakeDownloadCell& cell() const { return cell_; }

  // The part of the row on screen, 0 to 1.
  Q_INVOKABLE void visibleFraction(double fraction);
  // The retry of the download cell's error mark.
  Q_INVOKABLE void retryCell();
  // Before the row's menu opens: the selection it acts on, this take alone
  // unless selected.
  // `selection` is the list's TakeSelectionModel.
  Q_INVOKABLE QStringList prepareMenu(QObject* selection);

 signals:
  void inputsChanged();
  void changed();
  void selectedChanged();

 private:
  void attach(state::Container&) override {}
  void componentComplete() override;
  void start();
  void onTakeState(const TakeState& next);
  void followVersion(std::int64_t versionId);
  void recompute();
  void checkDownloadLater();
  const TakeState& takeState() const;

  QPointer<TakeViewModel> view_;
  std::optional<TakePeek> peek_;
  DataSource dataSource_ = DataSource::Link;
  bool completed_ = false;
  // What the card follows now: a new take or data source loads again.
  std::int64_t followedTake_ = 0;
  std::optional<std::int64_t> followedVersion_;
  std::optional<std::int64_t> checkedTake_;
  bool removalPending_ = false;
  HalfShown shown_;
  bool selected_ = false;
  std::optional<AsyncValue<TakeIsDownloaded>> lastDownloaded_;
  scenes::TakeDownloadCell cell_;
  state::Subscription take_;
  state::Subscription version_;
  state::Subscription download_;
  state::Subscription downloaded_;
};

}  // namespace vorlane
