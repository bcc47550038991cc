#pragma once

// One card of the asset grid: loads its composable and the versions it may show through their
// holders, draws from whichever is synced (a plain preview from the feed item until then), raises
// the build-failure toast, and runs the actions of its menu.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/data_models/common/load_behaviour.h"
#include "app/state/composables/composable_state.h"
#include "app/state/composables/composable_version_state.h"
#include "app/ui/assets/asset_card_logic.h"
#include "app/ui/assets/asset_feed.h"
#include "app/ui/assets/assets_grid_model.h"
#include "app/ui/common/container_view_model.h"
#include "app/ui/common/visible_fraction.h"

namespace vorlane {

class AssetCardModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vorlane::AssetsGridModel* grid READ grid WRITE setGrid NOTIFY inputChanged)
  Q_PROPERTY(QString uid READ uid WRITE setUid NOTIFY inputChanged)
  Q_PROPERTY(Form form READ form NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString thumbnailUrl READ thumbnailUrl NOTIFY changed)
  Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY changed)
  Q_PROPERTY(bool hasBackground READ hasBackground NOTIFY changed)
  Q_PROPERTY(Badge badge READ badge NOTIFY changed)
  Q_PROPERTY(double progress READ progress NOTIFY changed)
  Q_PROPERTY(LicenseMark licenseMark READ licenseMark NOTIFY changed)
  Q_PROPERTY(bool hasAnimations READ hasAnimations NOTIFY changed)
  Q_PROPERTY(bool hasAudio READ hasAudio NOTIFY changed)
  Q_PROPERTY(bool menuAllowed READ menuAllowed NOTIFY changed)
  // The elements of record_menus.h: [{separator, label, action, name, destructive, enabled, tooltip, items}]
  Q_PROPERTY(QVariantList menu READ menu NOTIFY changed)
  Q_PROPERTY(QString shownVersionStatus READ shownVersionStatus NOTIFY changed)
  // What the update pages are opened for: the asset and the version the card shows (0 for none).
  Q_PROPERTY(qint64 composableId READ composableId NOTIFY changed)
  Q_PROPERTY(qint64 shownVersionId READ shownVersionId NOTIFY changed)

 public:
  // Preview: from the feed item; Versioned: from the version shown.
  enum class Form { Preview, Versioned };
  Q_ENUM(Form)
  enum class Badge { None, NeedsReprocessing, Building, Cancelled, Failed };
  Q_ENUM(Badge)
  // The licence mark in the corner.
  enum class LicenseMark { Unmarked, CcZero, Cc };
  Q_ENUM(LicenseMark)

  explicit AssetCardModel(QObject* parent = nullptr);
  ~AssetCardModel() override;

  AssetsGridModel* grid() const { return grid_; }
  void setGrid(AssetsGridModel* grid);
  QString uid() const { return uid_; }
  void setUid(const QString& uid);

  Form form() const { return versioned_ ? Form::Versioned : Form::Preview; }
  QString name() const { return name_; }
  QString thumbnailUrl() const { return thumbnailUrl_; }
  QColor backgroundColor() const { return background_; }
  bool hasBackground() const { return hasBackground_; }
  Badge badge() const { return badge_; }
  double progress() const { return progress_; }
  LicenseMark licenseMark() const { return licenseMark_; }
  bool hasAnimations() const { return hasAnimations_; }
  bool hasAudio() const { return hasAudio_; }
  bool menuAllowed() const { return menuAllowed_; }
  QVariantList menu() const { return menu_; }
  QString shownVersionStatus() const { return shownStatus_; }
  qint64 composableId() const { return row_ ? row_->result.id : 0; }
  qint64 shownVersionId() const { return shownId_.value_or(0); }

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
  void changed();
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
  void forgetAsset();
  void observeVersions();
  void recompute();
  // The eager loads of a card that came into view.
  void halfVisible();
  std::optional<Instant> versionPeekTime(std::int64_t id) const;
  const ComposableVersion* shownVersion() const;
  void loadVersionSoon(std::int64_t id);
  enum class Command { reprocess, cancel, generate, regenerate, retryPreview };
  void run(Command command, bool rerender = false);
  static QCoro::Task<> runCommand(QPointer<AssetCardModel> self, state::Container* container, std::int64_t versionId,
                                  ComposableVersion version, std::string composableUid, Command command, bool rerender);
  static QCoro::Task<> runDelete(QPointer<AssetCardModel> self, state::Container* container, std::int64_t composableId,
                                 QPointer<QObject> dialog);

  QPointer<AssetsGridModel> grid_;
  QString uid_;
  std::optional<AssetFeedRow> row_;
  ComposableState composable_;
  asset_card::VersionIds ids_;
  ComposableVersionState latest_, current_;
  std::optional<std::int64_t> shownId_;
  state::Subscription composableSub_, latestSub_, currentSub_;
  std::optional<std::int64_t> watchedLatest_, watchedCurrent_;

  bool versioned_ = false;
  bool halfVisiblePending_ = false;
  HalfShown shown_;
  QString name_, thumbnailUrl_, shownStatus_;
  Badge badge_ = Badge::None;
  LicenseMark licenseMark_ = LicenseMark::Unmarked;
  QColor background_;
  bool hasBackground_ = false;
  double progress_ = 0;
  bool hasAnimations_ = false, hasAudio_ = false, menuAllowed_ = false;
  QVariantList menu_;
};

}  // namespace vorlane
