#pragma once

// The scenes list: the feed of the selected workspace's scenes, refreshed when the list is seen
// again and when the scene count of the account (no workspace) or of the workspace grows, with
// the rows of deleted scenes dropped from the list and from their cached pages.

#include <QtQml/qqmlregistration.h>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/data_models/composables/composable_peek.h"
#include "app/state/container.h"
#include "app/ui/common/feeds/paged_feed_model.h"
#include "app/ui/common/view_models/container_view_model.h"

Q_DECLARE_METATYPE(vorlane::ComposablePeek)

namespace vorlane {

class ComposableState;

class ScenesListModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  // A PagedFeedModel; typed loosely so that the module needs no foreign type data.
  Q_PROPERTY(QObject* feed READ feedObject NOTIFY feedChanged)

 public:
  // Roles of a row beyond the display role.
  enum Role { PeekRole = Qt::UserRole + 1, DataSourceRole, UidRole, NameRole };

  explicit ScenesListModel(QObject* parent = nullptr);
  ~ScenesListModel() override;

  PagedFeedModel* feed() const { return feed_; }
  QObject* feedObject() const { return feed_; }
  QString requestId() const;

  // The visibility detector's report: every visibility after the first refreshes the feed.
  Q_INVOKABLE void visibilityChanged(double visibleFraction);
  // A row's scene changed: a deleted one leaves the list.
  void sceneStateChanged(const ComposableState& next);

 signals:
  void feedChanged();

 private:
  void attach(state::Container& container) override;
  void follow(std::optional<std::int64_t> workspaceId);
  void refresh(const char* why);

  PagedFeedModel* feed_ = nullptr;
  std::optional<std::int64_t> workspaceId_;
  state::Subscription workspaceSubscription_;
  state::Subscription countSubscription_;
  state::Subscription feedKeepAlive_;
};

}  // namespace vorlane
