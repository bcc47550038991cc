#pragma once

// One card of the asset grid: loads its composable and the versions it may show through their
// holders, draws from whichever is synced (a plain preview from the feed item until then), raises
// the build-failure toast, and runs the actions of its menu.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <optional>
#include <string>

#include "app/data_models/common/load_behaviour.h"
#include "app/state/composables/composable_state.h"
#include "app/state/composables/composable_version_state.h"
#include "app/ui/assets/asset_card_logic.h"
#include "app/ui/assets/asset_feed.h"
#include "app/ui/assets/assets_grid_model.h"
#include "app/ui/common/feeds/visible_fraction.h"
#include "app/ui/common/view_models/container_view_model.h"
#include "app/ui/common/view_models/qml_id.h"

namespace vorlane {

// The card's kinds, on a base of their own so that the snapshot before the model can name them
// (`AssetCardKinds.Building` in QML: QML tooling of Qt 6.4 finds no enum of a base through the
// model).
class AssetCardKinds : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the kinds of an asset card")

 public:
  // Preview: from the feed item; Versioned: from the version shown.
  enum class Form { Preview, Versioned };
  Q_ENUM(Form)
  enum class Badge { None, NeedsReprocessing, Building, Cancelled, Failed };
  Q_ENUM(Badge)
  // The licence mark in the corner.
  enum class LicenseMark { Unmarked, CcZero, Cc };
  Q_ENUM(LicenseMark)

  using ContainerViewModel::ContainerViewModel;
};

// What a card shows of its asset.
struct AssetCardView {
  Q_GADGET
  QML_VALUE_TYPE(assetCardView)
  // Kinds as ints (see contentDisplayType.kind).
  Q_PROPERTY(int form READ formValue)
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(QString thumbnailUrl MEMBER thumbnailUrl)
  Q_PROPERTY(QColor backgroundColor MEMBER backgroundColor)
  Q_PROPERTY(bool hasBackground MEMBER hasBackground)
  Q_PROPERTY(int badge READ badgeValue)
  Q_PROPERTY(double progress MEMBER progress)
  Q_PROPERTY(int licenseMark READ licenseMarkValue)
  Q_PROPERTY(bool hasAnimations MEMBER hasAnimations)
  Q_PROPERTY(bool hasAudio MEMBER hasAudio)
  Q_PROPERTY(bool menuAllowed MEMBER menuAllowed)
  // The elements of record_menus.h: [{separator, label, action, name, destructive, enabled, tooltip, items}]
  Q_PROPERTY(QVariantList menu MEMBER menu)
  Q_PROPERTY(QString shownVersionStatus MEMBER shownVersionStatus)
  // What the update pages are opened for: the asset and the version the card shows (0 for none).
  Q_PROPERTY(double composableId READ composableIdNumber)
  Q_PROPERTY(double shownVersionId READ shownVersionIdNumber)

 public:
  AssetCardKinds::Form form = AssetCardKinds::Form::Preview;
  QString name;
  QString thumbnailUrl;
  QColor backgroundColor;
  bool hasBackground = false;
  AssetCardKinds::Badge badge = AssetCardKinds::Badge::None;
  double progress = 0;
  AssetCardKinds::LicenseMark licenseMark = AssetCardKinds::LicenseMark::Unmarked;
  bool hasAnimations = false;
  bool hasAudio = false;
  bool menuAllowed = false;
  QVariantList menu;
  QString shownVersionStatus;
  qint64 composableId = 0;
  qint64 shownVersionId = 0;
  double composableIdNumber() const { return qml_id::toQml(composableId); }
  double shownVersionIdNumber() const { return qml_id::toQml(shownVersionId); }
  int formValue() const { return static_cast<int>(form); }
  int badgeValue() const { return static_cast<int>(badge); }
  int licenseMarkValue() const { return static_cast<int>(licenseMark); }
  bool operator==(const AssetCardView&) const = default;
};

class AssetCardModel : public AssetCardKinds {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vorlane::AssetsGridModel* grid READ grid WRITE setGrid NOTIFY inputChanged)
  Q_PROPERTY(QString uid READ uid WRITE setUid NOTIFY inputChanged)
  Q_PROPERTY(vorlane::AssetCardView state READ state NOTIFY stateChanged)

 public:
  explicit AssetCardModel(QObject* parent = nullptr);
  ~AssetCardModel() override;

  AssetsGridModel* grid() const { return grid_; }
  void setGrid(AssetsGridModel* grid);
  QString uid() const { return uid_; }
  void setUid(const QString& uid);

  const AssetCardView& state() const { return state_; }

  // The visibility detector's report: the eager loads each time more than half of the card
  // comes into view.
  Q_INVOKABLE void visibleFraction(double fraction);

  // Menu actions. Failures come back as actionFailed(title, message); studio-preview requests
  // that worked refresh the feed 2 s later.
  Q_INVOKABLE void reprocess();
  Q_INVOKABLE void cancelBuild();
  Q_INVOKABLE void generateSplat();
  Q_INVOKABLE void retryStudioPreview();
  // The confirmed actions name the asset their dialog was opened for: a card scrolled out and
  // reused meanwhile shows another one, and refuses with an error rather than act on it.
  Q_INVOKABLE void regenerateSplat(const QString& uid, bool rerender);
  // The answer comes as deleteFinished(dialog, error), error empty on success.
  Q_INVOKABLE void deleteAsset(const QString& uid, QObject* dialog);

  // The source-replacement holder around its page: made ready before, reset after.
  Q_INVOKABLE void beginSourceUpdate();
  Q_INVOKABLE void endSourceUpdate();

  // The texts of the full-error dialog and of the delete and regenerate confirmations.
  Q_INVOKABLE QVariantMap fullError() const;
  Q_INVOKABLE QString copyUidText() const;
  Q_INVOKABLE QString composableName() const;

 signals:
  void inputChanged();
  void stateChanged();
  void failureToast(const QString& message, const QString& details, const QString& stackTrace);
  void actionFailed(const QString& title, const QString& message);
  void deleteFinished(QObject* dialog, const QString& error);

 protected:
  void attach(state::Container& container) override;

 private:
  void start();
  // Drops the asset's records and what it waits for; what is shown stays.
  void stopFollowing();
  // Drops everything of the asset shown: the card is given another one.
  void observeVersions();
  void recompute();
  void publish(AssetCardView next);
  // The eager loads of a card that came into view.
  void halfVisible();
  std::optional<Instant> versionPeekTime(std::int64_t id) const;
  const ComposableVersion* shownVersion() const;
  void loadVersionSoon(std::int64_t id);
  enum class Command { reprocess, cancel, generate, regenerate, retryPreview };
  void run(Command command, bool rerender = false);
  static QCoro::Task<> runCommand(AssetCardModel* self, state::WorkGuard alive, state::Container* container,
                                  std::int64_t versionId, ComposableVersion version, std::string composableUid,
                                  Command command, bool rerender);
  static QCoro::Task<> runDelete(AssetCardModel* self, state::WorkGuard alive, state::Container* container,
                                 std::int64_t composableId, QPointer<QObject> dialog);

  QPointer<AssetsGridModel> grid_;
  QString uid_;
  std::optional<AssetFeedRow> row_;
  ComposableState composable_;
  asset_card::VersionIds ids_;
  ComposableVersionState latest_, current_;
  std::optional<std::int64_t> shownId_;
  state::Subscription composableSub_, latestSub_, currentSub_;
  std::optional<std::int64_t> watchedLatest_, watchedCurrent_;
  bool halfVisiblePending_ = false;
  HalfShown shown_;
  AssetCardView state_;
};

}  // namespace vorlane
