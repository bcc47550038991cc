#pragma once

// The asset grid: the feed of the submitted search, what every card is handed (the target builder
// version, the signed-in uid, the super-creator flag), the refresh on each return to the tab, and
// the removal of assets that turned deleted.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "app/data_models/common/sem_ver.h"
#include "app/state/composables/composable_state.h"
#include "app/ui/assets/asset_feed.h"
#include "app/ui/common/feeds/feed_list_model.h"
#include "app/ui/common/view_models/container_view_model.h"

namespace vorlane {

class AssetsGridModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  // Typed as its base, which QML tools of other modules can read.
  Q_PROPERTY(QObject* feed READ feedObject NOTIFY feedChanged)
  Q_PROPERTY(QString userUid READ userUid NOTIFY accountChanged)
  Q_PROPERTY(bool superCreator READ superCreator NOTIFY accountChanged)
  Q_PROPERTY(QString targetBuilderVersion READ targetBuilderVersionText NOTIFY accountChanged)

 public:
  using Member = state::FamilyMember<AssetFeed, gql::ComposableFeedRequest>;
  using Model = FeedListModel<Member>;
  enum Role { UidRole = Qt::UserRole + 1, NameRole };

  explicit AssetsGridModel(QObject* parent = nullptr);
  ~AssetsGridModel() override;

  PagedFeedModel* feed() const { return model_.get(); }
  QObject* feedObject() const { return model_.get(); }
  QString requestId() const;
  QString userUid() const { return userUid_; }
  bool superCreator() const { return superCreator_; }
  const std::optional<SemVer>& targetBuilderVersion() const { return target_; }
  QString targetBuilderVersionText() const;

  // Enter in the search field: the text becomes the feed's filter.
  Q_INVOKABLE void submitSearch(const QString& text);
  // The grid became visible (fraction above 0): the first time only arms, later ones refresh.
  Q_INVOKABLE void shown();
  // Refreshes the feed from page 0 after `ms`.
  Q_INVOKABLE void refreshAfter(int ms);
  // The new-asset page closed: after a finished creation it resets the form and refreshes the
  // feed 1 s later; any other close resets the form (`created` without a finished creation
  // leaves it as it is).
  Q_INVOKABLE void newAssetPageClosed(bool created);

  // The feed row of asset `uid`; null when it is not loaded.
  const AssetFeedRow* rowOf(const std::string& uid) const;
  // A card's composable changed; one turned deleted leaves the grid and its cached page.
  void composableChanged(const ComposableState& next);

  state::Container* container() const { return container_; }

 signals:
  void feedChanged();
  void accountChanged();

 protected:
  void attach(state::Container& container) override;

 private:
  void setFilter(const gql::ComposableFeedRequest& filter);
  void readAccount();

  std::optional<gql::ComposableFeedRequest> filter_;
  std::unique_ptr<Model> model_;
  bool needsDelayedRefreshing_ = false;
  QString userUid_;
  bool superCreator_ = false;
  std::optional<SemVer> target_;
  state::Subscription meSub_, superSub_, configSub_;
};

}  // namespace vorlane
