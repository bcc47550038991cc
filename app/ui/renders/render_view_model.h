#pragma once

// The renders list of a scene page: the feed of the request the selection and
// the workspace make (a new feed for every new request), the take filter's
// label and its removal, the refresh when the scene's completed take count
// grows, and the removal of deleted renders.

#include <QtQml/qqmlregistration.h>

#include <QMetaType>
#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "app/state/container.h"
#include "app/state/scene_detail/render_view_feed.h"
#include "app/ui/common/feeds/paged_feed_model.h"
#include "app/ui/common/view_models/container_view_model.h"
#include "app/ui/common/view_models/qml_id.h"

Q_DECLARE_METATYPE(vorlane::RenderViewRow)

namespace vorlane {

class ComposableState;

// The label of the take filter: the count, then " Takes Selected" (for one take
// too).
QString takeFilterLabel(std::size_t selectedCount);

// The completed take count (old, new) when a synced scene's grew; none for
// anything else.
std::optional<std::pair<std::int64_t, std::int64_t>> completedTakeGrowth(const ComposableState& previous,
                                                                         const ComposableState& next);

class RenderViewModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString composableUid READ composableUid WRITE setComposableUid NOTIFY sceneChanged)
  // A double holds every id exactly; QML ints stop at 32 bits.
  Q_PROPERTY(double composableId READ composableIdValue WRITE setComposableIdValue NOTIFY sceneChanged)
  // A PagedFeedModel; typed loosely so that the module needs no foreign type
  // data.
  Q_PROPERTY(QObject* feed READ feedObject NOTIFY feedChanged)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
  Q_PROPERTY(QString filterLabel READ filterLabel NOTIFY selectionChanged)

 public:
  // Roles of a row beyond the display role.
  enum Role { RowRole = Qt::UserRole + 1, UidRole };

  explicit RenderViewModel(QObject* parent = nullptr);
  ~RenderViewModel() override;

  QString composableUid() const { return QString::fromStdString(sceneUid_); }
  void setComposableUid(const QString& uid);
  double composableIdValue() const { return qml_id::toQml(sceneId_); }
  void setComposableIdValue(double id);
  PagedFeedModel* feed() const { return feed_; }
  QObject* feedObject() const { return feed_; }
  QString requestId() const;
  int selectedCount() const { return static_cast<int>(selected_.size()); }
  QString filterLabel() const { return takeFilterLabel(selected_.size()); }

  // "Remove Filter": no take selected, here and in the take list.
  Q_INVOKABLE void removeFilter();

  // A card's render turned deleted (the card waited and is still shown): its
  // row leaves.
  void deleteRow(const RenderViewRow& row);
  // The menu's deleted-renders callback: every row of these renders leaves at
  // once.
  void deleteRenders(const std::set<std::string>& uids);

 signals:
  void sceneChanged();
  void feedChanged();
  void selectionChanged();

 private:
  void attach(state::Container& container) override;
  void bind();
  void follow(const gql::RenderFeedRequest& request);

  std::string sceneUid_;
  std::int64_t sceneId_ = 0;
  std::optional<gql::RenderFeedRequest> request_;
  std::set<std::string> selected_;
  PagedFeedModel* feed_ = nullptr;
  state::Subscription filterSubscription_;
  state::Subscription selectionSubscription_;
  state::Subscription sceneSubscription_;
};

}  // namespace vorlane
