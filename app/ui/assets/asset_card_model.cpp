/*
 * Follows one asset for a card, turns its records into the snapshot that QML draws, and sends the
 * card's commands to the state holders. start() needs the container, the grid and a uid, which can
 * arrive in any order, so each arrival tries it again. It takes the grid's row, listens to the
 * composable holder and lets observeVersions() listen to the version holders that the composable
 * names; their changes end in recompute(), which publishes a new view. Until the records are
 * there, the row's peek fills the card. Commands are static coroutines with a guard, because the
 * model may be gone when they resume.
 */
#include "app/ui/assets/asset_card_model.h"

#include <QScreen>

#include <exception>
#include <type_traits>
#include <utility>

#include "app/data_models/composables/background_colour.h"
#include "app/state/asset_upload/asset_upload_controller.h"
#include "app/state/composables/composable_state_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace asset_card_model {
namespace {

Logger& log() { return Logger::get("asset_card"); }

// Requested for a record as soon as the card follows it, whether or not the card is in view; the
// peek's update time goes along as what the feed already knew.
LoadBehaviour streamLoad(DataSource source, std::optional<Instant> peekTime) {
  LoadBehaviourWebsockets b;
  b.feedDataSource = source;
  b.peekUpdatedAt = peekTime;
  return LoadBehaviour::websockets(b);
}

// Requested only by halfVisible(), in addition to the stream load, with 60 s as the minimum time
// since the last load and 120 s as the maximum cache age.
LoadBehaviour eagerLoad(DataSource source, std::optional<Instant> peekTime) {
  LoadBehaviourNetworkFirstWebsocketEager b;
  b.feedDataSource = source;
  b.peekUpdatedAt = peekTime;
  b.minTimeSinceLoad = std::chrono::seconds(60);
  b.maxCacheAge = std::chrono::seconds(120);
  return LoadBehaviour::networkFirstWebsocketEager(b);
}

QString statusName(const ComposableVersionStatus& status) {
  // fromUtf8 receives a bare pointer without a length, so each status's kName has to be
  // null-terminated, as a string literal is.
  return QString::fromUtf8(status.map([](const auto& s) { return std::remove_cvref_t<decltype(s)>::kName; }).data());
}

}  // namespace
}  // namespace asset_card_model

AssetCardModel::AssetCardModel(QObject* parent) : AssetCardKinds(parent) {}
AssetCardModel::~AssetCardModel() = default;

void AssetCardModel::attach(state::Container&) { start(); }

void AssetCardModel::setGrid(AssetsGridModel* grid) {
  if (grid_ == grid) return;
  grid_ = grid;
  emit inputChanged();
  // The old row and listeners are still in place here. start() compares the new grid's row with
  // the old one and subscribes again only if they differ; if the new grid has no such row, the
  // card keeps following what it had.
  start();
}

void AssetCardModel::setUid(const QString& uid) {
  if (uid_ == uid) return;
  uid_ = uid;
  if (uid_.isEmpty()) {
    // A card put away keeps what it drew, hidden, until its next asset: clearing it would tear
    // down the picture and marks that asset builds again at once.
    stopFollowing();
    emit inputChanged();
    return;
  }
  // Clearing row_ first matters twice: start() cannot take the new asset for an unchanged peek,
  // and the test below can tell whether a row was found.
  stopFollowing();
  emit inputChanged();
  start();
  // With no row yet, an empty view replaces the previous asset's picture, which would otherwise
  // stand under the new uid.
  if (!row_) publish({});
}

// Leaves state_ alone, so the last published view stays until the next publish(). Loads already
// queued are not cancelled; they find row_ or the watched ids changed and give up. The watched ids
// are reset as well, or observeVersions() would skip subscribing when the next asset yields the
// same id, for example 0 for "no version".
void AssetCardModel::stopFollowing() {
  row_.reset();
  composableSub_ = {};
  latestSub_ = {};
  currentSub_ = {};
  composable_ = {};
  ids_ = {};
  latest_ = {};
  current_ = {};
  shownId_.reset();
  watchedLatest_.reset();
  watchedCurrent_.reset();
  halfVisiblePending_ = false;
  shown_ = {};
}

void AssetCardModel::publish(AssetCardView next) {
  if (replaceSnapshot(state_, std::move(next))) emit stateChanged();
}

// Can be called repeatedly: a missing input or an unknown row returns before anything is changed,
// and an unchanged row keeps its subscription.
void AssetCardModel::start() {
  if (!container_ || !grid_ || uid_.isEmpty()) return;
  const AssetFeedRow* row = grid_->rowOf(uid_.toStdString());
  if (!row) return;
  // Has to be worked out before the assignment below overwrites the old row.
  const bool samePeek = row_ && row_->result == row->result && row_->dataSource == row->dataSource;
  // A copy, so that later callbacks do not depend on how long the grid keeps the row behind the
  // pointer.
  row_ = *row;
  if (!samePeek) {
    const std::int64_t id = row_->result.id;
    composableSub_ = container_->listen(composableStateControllerProvider(id),
                                        [this](const ComposableState&, const ComposableState& next) {
                                          composable_ = next;
                                          if (grid_) grid_->composableChanged(next);
                                          // Comes before recompute(), which chooses the shown
                                          // version from the ids and version states refreshed
                                          // here.
                                          observeVersions();
                                          recompute();
                                        });
    // The listener delivers later changes only, so the state the holder already has is fetched
    // separately. The version holders below are treated the same way.
    composable_ = container_->read(composableStateControllerProvider(id));
    later(Duration::zero(),
          [this, id, behaviour = asset_card_model::streamLoad(row_->dataSource, row_->result.updatedAt)] {
            // By now the card may follow another asset or none, and this load would serve nobody.
            if (!row_ || row_->result.id != id) return;
            container_->notifier(composableStateControllerProvider(id)).load(behaviour);
          });
  }
  observeVersions();
  recompute();
  // Pays back a visibility report that came too early. It waits until after recompute() so that
  // shownId_ is set and the eager load can include the version, not just the composable.
  if (halfVisiblePending_) {
    halfVisiblePending_ = false;
    halfVisible();
  }
}

// Brings the two version subscriptions in line with the composable. It runs on each composable
// change, so a holder is subscribed to again only when its id has really changed.
void AssetCardModel::observeVersions() {
  const Composable* c = composable_.dataOrNull();
  if (!c || !container_) return;
  ids_ = asset_card::versionIdsOf(*c);
  // A missing id becomes 0, whose holder is listened to but not loaded. The watched ids are
  // optionals, which keeps "nothing watched yet" apart from "watching 0".
  const std::int64_t latest = ids_.latest.value_or(0), current = ids_.current.value_or(0);
  if (watchedLatest_ != latest) {
    watchedLatest_ = latest;
    latestSub_ = container_->listen(
        composableVersionStateControllerProvider(latest),
        [this](const ComposableVersionState& previous, const ComposableVersionState& next) {
          latest_ = next;
          const auto* synced = next.syncedOrNull();
          std::shared_ptr<Clock> clock = container_->read(clockProvider);
          // Only the listener of the latest version raises the toast. When latest and current are
          // the same version both listeners hear the change, and a second check would report one
          // failure twice.
          if (synced && asset_card::raisesFailureToast(previous, next, clock->now())) {
            const auto* failed = synced->data.status.as<FailedComposableVersionStatus>();
            emit failureToast(
                QString::fromStdString(failed->message.value_or(asset_card::kUnknownError)),
                QString::fromStdString(asset_card::failureDetails(row_ ? row_->result.uid : "", synced->data)),
                QString::fromStdString(failed->stackTrace.value_or("")));
          }
          recompute();
        });
    latest_ = container_->read(composableVersionStateControllerProvider(latest));
    if (ids_.latest) loadVersionSoon(latest);
  }
  if (watchedCurrent_ != current) {
    watchedCurrent_ = current;
    currentSub_ = container_->listen(composableVersionStateControllerProvider(current),
                                     [this](const ComposableVersionState&, const ComposableVersionState& next) {
                                       current_ = next;
                                       recompute();
                                     });
    current_ = container_->read(composableVersionStateControllerProvider(current));
    // Equal ids share one holder, which was loaded as latest. When an update from 10 to 12
    // completes, current moves to 12 and needs a new subscription but no second load.
    if (ids_.current && ids_.current != ids_.latest) loadVersionSoon(current);
  }
}

// The update time of a version as the feed row stated it, or none if the row does not list that
// version; the load then goes out without a peek time.
std::optional<Instant> AssetCardModel::versionPeekTime(std::int64_t id) const {
  if (!row_) return std::nullopt;
  for (const auto& p : row_->result.versionPeeks()) {
    if (p.id == id) return p.updatedAt;
  }
  return std::nullopt;
}

// Requires row_, which is read at once to build the behaviour. observeVersions() meets this
// because the composable state it starts from is cleared together with the row.
void AssetCardModel::loadVersionSoon(std::int64_t id) {
  later(Duration::zero(), [this, id, behaviour = asset_card_model::streamLoad(row_->dataSource, versionPeekTime(id))] {
    // Either role is enough: a version queued as latest may meanwhile be watched as current, and
    // its load is still wanted.
    if (watchedLatest_ != id && watchedCurrent_ != id) return;
    container_->notifier(composableVersionStateControllerProvider(id)).load(behaviour);
  });
}

void AssetCardModel::visibleFraction(double fraction) {
  if (shown_.cameIntoView(fraction)) halfVisible();
}

void AssetCardModel::halfVisible() {
  if (!container_ || !row_) {
    halfVisiblePending_ = true;  // seen before its row was known
    return;
  }
  container_->notifier(composableStateControllerProvider(row_->result.id))
      .load(asset_card_model::eagerLoad(row_->dataSource, row_->result.updatedAt));
  // Before a version has been chosen only the composable is refreshed.
  if (shownId_) {
    container_->notifier(composableVersionStateControllerProvider(*shownId_))
        .load(asset_card_model::eagerLoad(row_->dataSource, versionPeekTime(*shownId_)));
  }
}

// Returns a pointer into latest_ or current_, so it must not be kept across a change of either;
// run() copies the record for that reason. Null means that no version is shown or that its state
// has no record.
const ComposableVersion* AssetCardModel::shownVersion() const {
  if (!shownId_) return nullptr;
  return (*shownId_ == ids_.latest ? latest_ : current_).data();
}

namespace asset_card_model {
namespace {

AssetCardModel::Badge badge(asset_card::Badge::Kind kind) {
  using Kind = asset_card::Badge::Kind;
  // Without a default label compilers can warn about a kind added later; until it gets a case it
  // is drawn as None.
  switch (kind) {
    case Kind::needsReprocessing:
      return AssetCardModel::Badge::NeedsReprocessing;
    case Kind::building:
      return AssetCardModel::Badge::Building;
    case Kind::cancelled:
      return AssetCardModel::Badge::Cancelled;
    case Kind::failed:
      return AssetCardModel::Badge::Failed;
    case Kind::none:
      break;
  }
  return AssetCardModel::Badge::None;
}

AssetCardModel::LicenseMark licenseMark(asset_card::LicenseMark mark) {
  switch (mark) {
    case asset_card::LicenseMark::ccZero:
      return AssetCardModel::LicenseMark::CcZero;
    case asset_card::LicenseMark::cc:
      return AssetCardModel::LicenseMark::Cc;
    case asset_card::LicenseMark::none:
      break;
  }
  return AssetCardModel::LicenseMark::Unmarked;
}

}  // namespace
}  // namespace asset_card_model

// Builds the view from scratch each time, so no field lingers from an earlier status: a menu or
// badge that no longer applies is gone because nothing sets it.
void AssetCardModel::recompute() {
  if (!row_) return;
  const ComposablePeek& peek = row_->result;
  const Composable* c = composable_.dataOrNull();
  // ids_ comes from the composable, so without one there is no version to choose.
  shownId_ = c ? asset_card::shownVersionId(ids_, latest_, current_) : std::nullopt;
  const ComposableVersion* v = shownVersion();
  AssetCardView next;
  next.composableId = peek.id;
  next.shownVersionId = shownId_.value_or(0);
  next.name = QString::fromStdString(c ? c->name : peek.name);
  std::optional<QColor> colour;
  // The full form needs both records. With the composable loaded but no version synced, the name
  // is already the composable's while picture and colour still come from the peek.
  if (c && v) {
    next.form = Form::Versioned;
    const std::optional<std::string> url = v->composableType.thumbnailDownloadUrl();
    if (url) next.thumbnailUrl = QString::fromStdString(*url);
    colour = v->composableType.backgroundColor();
    // The conditional produces a temporary; binding it to a const reference keeps it alive to the
    // end of this block, where the menu needs it again.
    const std::optional<SemVer>& target = grid_ ? grid_->targetBuilderVersion() : std::optional<SemVer>();
    const asset_card::Badge b = asset_card::badgeOf(v->status, target, v->builderVersion);
    next.badge = asset_card_model::badge(b.kind);
    next.progress = b.progress;
    next.licenseMark = asset_card_model::licenseMark(asset_card::licenseMarkOf(c->status));
    next.hasAnimations = v->composableType.hasAnimations();
    next.hasAudio = v->composableType.hasAudio();
    next.shownVersionStatus = asset_card_model::statusName(v->status);
    // The menu is for the owner only; being a super creator adds entries but does not open other
    // people's assets. The test for an empty user uid comes first so that it cannot match an empty
    // owner uid.
    const bool owned = grid_ && !grid_->userUid().isEmpty() && QString::fromStdString(v->owner.uid) == grid_->userUid();
    if (owned) {
      if (auto items = asset_card::menuOf(*v, grid_->superCreator(), target)) {
        asset_card_model::log().info("targetBuilderVersion: " + (target ? target->toString() : std::string("null")) +
                                     ", composableVersion.builderVersion: " + v->builderVersion);
        next.menuAllowed = true;
        next.menu = scenes::toVariant(*items);
      }
    }
  } else {
    if (peek.thumbnailDownloadUrl) next.thumbnailUrl = QString::fromStdString(*peek.thumbnailDownloadUrl);
    colour = backgroundColourFromHex(peek.backgroundHex);
  }
  // The flag is what says "no colour"; backgroundColor then holds an invalid QColor.
  next.hasBackground = colour.has_value();
  next.backgroundColor = colour.value_or(QColor());
  publish(std::move(next));
}

void AssetCardModel::reprocess() { run(Command::reprocess); }
void AssetCardModel::cancelBuild() { run(Command::cancel); }
void AssetCardModel::generateSplat() { run(Command::generate); }
void AssetCardModel::regenerateSplat(const QString& uid, bool rerender) {
  // uid names the asset the user confirmed for. If the card has been given another one since, the
  // command would hit the wrong asset, so it is refused with a message.
  if (uid != uid_) {
    emit actionFailed(QStringLiteral("Studio Preview Error"), QString::fromUtf8(asset_card::kAssetLeftCard));
    return;
  }
  run(Command::regenerate, rerender);
}
void AssetCardModel::retryStudioPreview() { run(Command::retryPreview); }

// Fixes the target at the moment of the press: version id, record and composable uid are passed by
// value, so neither recompute() nor a new asset on the card can change them while the command
// waits. A non-null v also guarantees that shownId_ is set.
void AssetCardModel::run(Command command, bool rerender) {
  const ComposableVersion* v = shownVersion();
  const Composable* c = composable_.dataOrNull();
  if (!v || !c || !container_) return;
  if (command == Command::reprocess) asset_card_model::log().info("Reprocessing composable");
  if (command == Command::cancel) asset_card_model::log().info("Cancel composable");
  launch(runCommand(this, guard(), container_, *shownId_, *v, c->uid, command, rerender), "asset card action");
}

// After a co_await, self may be used only once alive has been found unexpired; everything else
// needed lives in the coroutine's own parameters.
QCoro::Task<> AssetCardModel::runCommand(AssetCardModel* self, state::WorkGuard alive, state::Container* container,
                                         std::int64_t versionId, ComposableVersion version, std::string composableUid,
                                         Command command, bool rerender) {
  // The card keeps the version holder while it shows it; the command runs on that holder.
  auto& holder = container->notifier(composableVersionStateControllerProvider(versionId));
  // Set by each case before its call, so the catch below can name the command that failed.
  QString title;
  bool refresh = false;
  try {
    switch (command) {
      case Command::reprocess: {
        title = QStringLiteral("Reprocess Error");
        QCoro::Task<ComposableVersion> t = holder.retryComposableVersion(std::move(version));
        co_await std::move(t);
        break;
      }
      case Command::cancel: {
        title = QStringLiteral("Cancel Error");
        QCoro::Task<ComposableVersion> t = holder.cancelComposableVersion(std::move(version));
        co_await std::move(t);
        break;
      }
      case Command::generate:
      case Command::regenerate:
      case Command::retryPreview: {
        title = QStringLiteral("Studio Preview Error");
        // A retry generates the preview if the version has no splat and regenerates it if there is
        // one. The rerender choice counts for the regenerate command alone.
        const bool generate = command == Command::generate || (command == Command::retryPreview && !version.splat);
        if (generate) {
          QCoro::Task<Splat> t = holder.generateSplat(composableUid);
          co_await std::move(t);
        } else {
          QCoro::Task<Splat> t = holder.regenerateSplat(composableUid, command == Command::regenerate && rerender);
          co_await std::move(t);
        }
        refresh = command != Command::regenerate;  // the regenerate dialog refreshes on its close
        break;
      }
    }
  } catch (const std::exception& e) {
    // The failure is logged even when the card is gone; only the signal depends on the model still
    // being there.
    asset_card_model::log().severe(title.toStdString() + ": " + e.what());
    if (!alive.expired()) emit self->actionFailed(title, QString::fromUtf8(e.what()));
    co_return;
  }
  // Reached on success only, as the catch has already returned. Reprocess and cancel leave refresh
  // false.
  if (refresh && !alive.expired() && self->grid_) self->grid_->refreshAfter(2000);
}

void AssetCardModel::deleteAsset(const QString& uid, QObject* dialog) {
  if (uid != uid_) {
    emit deleteFinished(dialog, QString::fromUtf8(asset_card::kAssetLeftCard));
    return;
  }
  if (!container_ || !row_) return;
  launch(runDelete(this, guard(), container_, row_->result.id, dialog), "asset delete");
}

// The dialog is held by a QPointer, so if it is destroyed during the wait the signal carries null
// instead of a dangling pointer.
QCoro::Task<> AssetCardModel::runDelete(AssetCardModel* self, state::WorkGuard alive, state::Container* container,
                                        std::int64_t composableId, QPointer<QObject> dialog) {
  // Stays empty on success, so one signal reports both outcomes to the dialog that asked.
  QString error;
  try {
    QCoro::Task<> t = container->notifier(composableStateControllerProvider(composableId)).deleteComposable();
    co_await std::move(t);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  if (!alive.expired()) emit self->deleteFinished(dialog, error);
}

// Works on the upload holder from the container, not on state of this card; endSourceUpdate() is
// the counterpart that resets it.
void AssetCardModel::beginSourceUpdate() {
  if (container_) container_->notifier(assetUploadProvider).initiateForSrcUpdate();
}

void AssetCardModel::endSourceUpdate() {
  if (container_) container_->notifier(assetUploadProvider).resetAssetUpload();
}

// An empty map means there is nothing to show, because the shown version has not failed or is not
// known. A failure without a message reads "Unknown Error", one without a trace gets an empty
// text.
QVariantMap AssetCardModel::fullError() const {
  QVariantMap out;
  const ComposableVersion* v = shownVersion();
  const auto* failed = v ? v->status.as<FailedComposableVersionStatus>() : nullptr;
  if (!failed || !row_) return out;
  out["message"] = QString::fromStdString(failed->message.value_or(asset_card::kUnknownError));
  out["details"] = QString::fromStdString(asset_card::failureDetails(row_->result.uid, *v));
  out["stackTrace"] = QString::fromStdString(failed->stackTrace.value_or(""));
  out["title"] = QString::fromStdString(asset_card::fullErrorTitle(failed->error));
  return out;
}

QString AssetCardModel::copyUidText() const {
  // Uses the same "c-" prefix as failureDetails, so both copied texts name the composable alike.
  return row_ ? QString::fromStdString("c-" + row_->result.uid) : QString();
}

QString AssetCardModel::composableName() const {
  const Composable* c = composable_.dataOrNull();
  // Falls back to the published name, taken from the peek, while the composable loads. The row is
  // tested first because state_ still holds the previous asset's name after a card is put away.
  return c ? QString::fromStdString(c->name) : row_ ? state_.name : QString();
}

}  // namespace vorlane

#include "moc_asset_card_model.cpp"
