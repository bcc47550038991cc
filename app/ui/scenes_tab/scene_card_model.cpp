/*
 * Shows one scene row by merging the feed's peek with the state of the scene's holder, and runs
 * the row's loads, rename and delete. The container, the peek and the data source may come in any
 * order; each leads to bind(), which does nothing until both container and peek are there. bind()
 * then follows the holder, publishes and schedules a load. Holder changes pass through take() to
 * publish(), then on to the list. Rename and delete run as coroutines that can outlive the row, so
 * they hold a guard and QPointers.
 */
#include "app/ui/scenes_tab/scene_card_model.h"

#include <chrono>

#include "app/state/composables/composable_state_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/ui/common/dialogs/dialogs.h"
#include "app/ui/common/dialogs/toast_stack_model.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/ui/record_menus/record_menus.h"
#include "app/ui/scene_detail/scene_detail_tables.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace scene_card {
namespace {

Logger& log() { return Logger::get("scene_card"); }

// False once the item is destroyed or has left its window, when there is nothing left to put a
// dialog over.
bool shown(const QPointer<QQuickItem>& context) { return context && context->window(); }

// Closes the rename dialog first, then reports a failure over `context`. Without a `name` the
// holder is not called and the dialog simply closes. The error dialog does not need the model, so
// it still appears if the row has gone but `context` is in a window.
QCoro::Task<> rename(SceneCardModel* self, state::WorkGuard alive, QPointer<QObject> route,
                     QPointer<QQuickItem> context, state::Container* container, std::int64_t id,
                     std::optional<std::string> name) {
  // C++ allows no co_await inside a catch handler, so the failure is kept here and handled after
  // the try block.
  std::exception_ptr failure;
  if (name) {
    try {
      ComposableStateController& holder = container->notifier(composableStateControllerProvider(id));
      std::string target = *name;
      QCoro::Task<> renaming = holder.renameComposable(std::move(target));
      co_await std::move(renaming);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  co_await nextLoopTurn();
  // `self` may be destroyed while the rename is awaited; only the guard tells, so it is tested
  // before any use of the pointer.
  if (!alive.expired()) emit self->closeDialog(route, true);
  if (failure) {
    const QString text = shownFailureText(failure);
    log().severe("rename failed: " + text.toStdString());
    if (shown(context)) showErrorMessageDialog(context, text, QStringLiteral("Rename Error"));
  }
}

// Works like rename() but in the reverse order: a failure is shown first and the confirmation
// closed after it. A successful delete can take the row out of the list, and its model with it, so
// `self` is again used only behind the guard.
QCoro::Task<> deleteScene(SceneCardModel* self, state::WorkGuard alive, QPointer<QObject> route,
                          QPointer<QQuickItem> context, state::Container* container, std::int64_t id) {
  std::exception_ptr failure;
  try {
    ComposableStateController& holder = container->notifier(composableStateControllerProvider(id));
    QCoro::Task<> deleting = holder.deleteComposable();
    co_await std::move(deleting);
  } catch (...) {
    failure = std::current_exception();
  }
  co_await nextLoopTurn();
  if (failure && shown(context)) {
    showErrorMessageDialog(context, QStringLiteral("Exception: ") + shownFailureText(failure),
                           QStringLiteral("Delete Error"));
  }
  if (!alive.expired()) emit self->closeDialog(route, true);
}

}  // namespace
}  // namespace scene_card

LoadBehaviour sceneCardShowLoad(DataSource feedDataSource, Instant peekUpdatedAt) {
  return LoadBehaviour::websockets({.alwaysRefresh = false,
                                    .feedDataSource = feedDataSource,
                                    .peekUpdatedAt = peekUpdatedAt,
                                    .skipCacheSet = false,
                                    .minUpdatedAtDifference = std::chrono::seconds(5)});
}

// Takes the same source, peek time and 5-second difference as the load on show, and adds 60
// seconds since the last load and 120 seconds of cache age as limits, since a row can scroll into
// view many times.
LoadBehaviour sceneCardVisibleLoad(DataSource feedDataSource, Instant peekUpdatedAt) {
  return LoadBehaviour::networkFirstWebsocketEager({.feedDataSource = feedDataSource,
                                                    .peekUpdatedAt = peekUpdatedAt,
                                                    .skipCacheSet = false,
                                                    .minUpdatedAtDifference = std::chrono::seconds(5),
                                                    .minTimeSinceLoad = std::chrono::seconds(60),
                                                    .maxCacheAge = std::chrono::seconds(120)});
}

// The id and uid come from the feed's peek, the name and counts from the holder's live version of
// it. Until the holder has a record, `synced` and `editingEnabled` are both false, so editing
// reads as off while it is unknown.
SceneCardView SceneCardView::of(const ComposablePeek& peek, const ComposableState& state, QString lastUpdated) {
  const ComposablePeek live = state.livePeek(peek);
  const auto* record = state.dataOrNull();
  return {.composableId = peek.id,
          .uid = QString::fromStdString(peek.uid),
          .name = QString::fromStdString(live.name),
          .takeCount = static_cast<int>(live.takeCount),
          .renderCount = static_cast<int>(live.completedTakeCount),
          .synced = record != nullptr,
          .editingEnabled = record && record->editingEnabled,
          .lastUpdated = std::move(lastUpdated)};
}

SceneCardModel::SceneCardModel(QObject* parent) : ContainerViewModel(parent) {}
SceneCardModel::~SceneCardModel() = default;

void SceneCardModel::attach(state::Container&) { bind(); }

// A variant that holds no ComposablePeek leaves the old peek in place, and an equal peek is
// dropped, so a feed that delivers the same row again causes no new load.
void SceneCardModel::setPeek(const QVariant& peek) {
  if (!peek.canConvert<ComposablePeek>()) return;
  ComposablePeek next = peek.value<ComposablePeek>();
  if (peek_ && *peek_ == next) return;
  peek_ = std::move(next);
  emit inputChanged();
  bind();
}

void SceneCardModel::setDataSource(int source) {
  if (static_cast<int>(dataSource_) == source) return;
  dataSource_ = static_cast<DataSource>(source);
  emit inputChanged();
  bind();
}

// Runs after each change of input. The subscription is renewed only for another scene id, while
// the publish and the load happen each time.
void SceneCardModel::bind() {
  if (!container_ || !peek_) return;
  scene_card::log().fine("Building SceneCard(c-" + peek_->uid + ")");
  // A newer peek of the same scene keeps the subscription and the holder state already taken.
  if (boundId_ != peek_->id) {
    boundId_ = peek_->id;
    subscription_ = container_->listen(composableStateControllerProvider(peek_->id),
                                       [this](const ComposableState&, const ComposableState& next) {
                                         // The card takes the state before the list hears of it,
                                         // because for a deleted scene the list goes on to remove
                                         // the row.
                                         take(next);
                                         if (list_) list_->sceneStateChanged(next);
                                       });
    // The holder's present state is read here, so that publish() below does not combine the new
    // peek with the previous scene's state.
    composable_ = container_->read(composableStateControllerProvider(peek_->id));
  }
  publish();
  // A new peek or source loads again, after the view is laid out.
  later(Duration::zero(), [this, id = peek_->id, behaviour = sceneCardShowLoad(dataSource_, peek_->updatedAt)] {
    // The id and behaviour were copied when the load was scheduled, so a peek set in the meantime
    // does not redirect it; that peek schedules a load of its own.
    container_->notifier(composableStateControllerProvider(id)).load(behaviour);
  });
}

void SceneCardModel::take(const ComposableState& next) {
  composable_ = next;
  publish();
}

void SceneCardModel::publish() {
  if (!peek_ || !container_) return;
  // The age is worked out from the feed's peek at the moment of publishing. No timer here renews
  // it, so the text moves on only with the next publish.
  const QString ago = scenes::relativeTimeAgo(peek_->updatedAt, container_->read(clockProvider)->now());
  if (replaceSnapshot(state_, SceneCardView::of(*peek_, composable_, ago))) emit stateChanged();
}

QVariantList SceneCardModel::menu() { return scenes::toVariant(scenes::getSceneMenu()); }

void SceneCardModel::visibleFraction(double fraction) {
  // cameIntoView() is asked first, so it sees each reported fraction, even those that come before
  // there is a container or a peek.
  if (!shown_.cameIntoView(fraction) || !container_ || !peek_) return;
  scene_card::log().finer("c-" + std::to_string(peek_->id) + " scene card visible");
  container_->notifier(composableStateControllerProvider(peek_->id))
      .load(sceneCardVisibleLoad(dataSource_, peek_->updatedAt));
}

void SceneCardModel::rename(const QString& text, QObject* route, QQuickItem* context) {
  if (!container_ || !peek_) return;
  // The typed text is compared against the name the row shows now, live from the holder, rather
  // than the one in the peek. The route and context belong to QML and may be destroyed during the
  // wait, hence the QPointers.
  launch(scene_card::rename(this, guard(), QPointer<QObject>(route), QPointer<QQuickItem>(context), container_,
                            peek_->id, renameTarget(text, state_.name.toStdString())),
         "scene card: rename");
}

void SceneCardModel::deleteScene(QObject* route, QQuickItem* context) {
  if (!container_ || !peek_) return;
  launch(scene_card::deleteScene(this, guard(), QPointer<QObject>(route), QPointer<QQuickItem>(context), container_,
                                 peek_->id),
         "scene card: delete");
}

}  // namespace vorlane

#include "moc_scene_card_model.cpp"
