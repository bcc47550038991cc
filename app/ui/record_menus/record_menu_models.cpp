/*
 * Drives the take and render context menus: it freezes a menu's elements with the uids they apply
 * to, checks a chosen element against the record's present state, then carries out the action or
 * asks the view for a dialog. The shared base does the freezing, checking and deletion, while the
 * take and render models supply the current elements, the texts and their own actions. freeze()
 * has to run before trigger() or confirmDelete(), since both work on the frozen uids. Requests run
 * as static coroutines that take the container and copied values, and look at the dialog or view
 * again after waiting, because either may be gone by then.
 */
#include "app/ui/record_menus/record_menu_models.h"

#include <QMetaObject>

#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/api/graphql/first_answer.h"
#include "app/api/repositories/repository_base.h"
#include "app/data_models/common/backend_error_message.h"
#include "app/rest/api_exception.h"
#include "app/state/renders/render_state_controller.h"
#include "app/state/repositories/repository_providers.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/takes/take_state_controller.h"
#include "app/ui/common/dialogs/dialogs.h"
#include "app/ui/common/dialogs/toast_stack_model.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"
#include "gql/takes/batch_delete_take.h"

namespace vorlane {

namespace record_menu {
namespace {

Logger& takeCardLog() { return Logger::get("take_card"); }
Logger& renderMenuLog() { return Logger::get("render_menu"); }
Logger& logOf(BatchDeleteKind kind) { return kind == BatchDeleteKind::takes ? takeCardLog() : renderMenuLog(); }

// The QPointer turns null when the item is destroyed, so this can be asked after a wait; an item
// without a window or hidden by its parent counts as not shown.
bool contextShown(const QPointer<QQuickItem>& context) { return context && context->window() && context->isVisible(); }

// A dialog is on screen while it is open; its toasts go over the item it is shown in.
QQuickItem* shownRouteContext(const QPointer<QObject>& route) {
  // Null, destroyed and already closed dialogs all end here, which leaves the caller without a
  // place for its toast.
  if (!route || !route->property("visible").toBool()) return nullptr;
  QQuickItem* over = route->property("parent").value<QQuickItem*>();
  return over && over->window() ? over : nullptr;
}

// The text starts as "{", so a size above 1 means a uid is already in it and a comma is due: two
// uids a and b give "{a, b}", no uids give "{}".
std::string uidSetText(const scenes::UidSet& uids) {
  std::string out = "{";
  for (const std::string& uid : uids) out += (out.size() > 1 ? ", " : "") + uid;
  return out + "}";
}

// Undoes the busy mark set by confirmDelete and then pops the dialog. The call is by name with
// QVariant for argument and result, the signature an untyped QML function has; another signature
// would not be found at run time.
void closeMenuRoute(const QPointer<QObject>& route) {
  if (!route) return;
  route->setProperty("busy", false);
  QVariant ignored;
  QMetaObject::invokeMethod(route, "pop", Q_RETURN_ARG(QVariant, ignored), Q_ARG(QVariant, QVariant()));
}

QStringList uidList(const scenes::UidSet& uids) {
  QStringList out;
  for (const std::string& uid : uids) out << QString::fromStdString(uid);
  return out;
}

}  // namespace
}  // namespace record_menu

// Errors inside the request become `failure` instead of leaving the coroutine, so the toast, the
// closing of the dialog and the return below are reached on success and failure alike. An empty
// set in the result still means success; only nullopt means failure.
QCoro::Task<std::optional<scenes::UidSet>> batchDelete(state::Container* container, BatchDeleteKind kind,
                                                       scenes::UidSet uids, QPointer<QObject> route) {
  Logger& log = record_menu::logOf(kind);
  if (kind == BatchDeleteKind::takes) log.info("batch delete " + record_menu::uidSetText(uids));
  const QString noun = kind == BatchDeleteKind::takes ? QStringLiteral("Take") : QStringLiteral("Render");
  std::optional<scenes::UidSet> deleted;
  std::optional<QString> failure;
  try {
    std::shared_ptr<api::TakeRepository> repository = container->read(takeRepositoryProvider);
    const std::vector<std::string> list(uids.begin(), uids.end());
    api::ResponseStreamPtr stream = repository->batchDelete(
        kind == BatchDeleteKind::takes ? gql::GUidType::TakeUidType : gql::GUidType::RenderUidType, list);
    std::optional<api::GraphqlResponse> r = co_await api::firstAnswer(std::move(stream));
    // Thrown to join the other failures in the handler below, so a stream that ends early is
    // reported like a failed request.
    if (!r) throw std::runtime_error("the batch delete ended without an answer");
    auto data = r->dataAs<gql::GBatchDeleteTakeData>();
    // Both conditions are needed: an answer that carries data together with errors counts as a
    // failure, and its data is not used.
    if (!r->hasErrors() && data) {
      log.info("batch delete success " + data->toJson().dump());
      scenes::UidSet confirmed;
      // The result is built from the uids the service confirms, not from those requested, so the
      // toast counts what was really deleted. Both kinds read the same takes_deleted field.
      for (const std::string& uid : data->batchDeleteTake().takes_deleted().toVector()) confirmed.insert(uid);
      deleted = std::move(confirmed);
    } else {
      std::string errors;
      for (const auto& e : r->graphqlErrors.value_or(std::vector<api::GraphqlError>{})) errors += e.message + "; ";
      log.severe("batch delete link error: " + r->linkException.value_or("null") + " graphql errors: [" + errors + "]");
      failure = QStringLiteral("Exception: ") +
                QString::fromStdString(getErrorMessage(*r, "An unknown error occured during batch delete."));
    }
  } catch (const std::exception& e) {
    failure = QString::fromStdString(e.what());
  }
  // Looked up after the wait, as the user may have closed the dialog meanwhile, and before the pop
  // below, as a closed dialog no longer gives a context. The toast goes over the dialog's parent,
  // not over the dialog that is about to close.
  QQuickItem* context = record_menu::shownRouteContext(route);
  if (deleted) {
    if (context) {
      spawnGeneralToast(context, scenes::deletedToast(deleted->size(), noun));
    } else {
      log.severe("context is not mounted");
    }
  } else if (failure && context) {
    spawnErrorToast(context, *failure, QStringLiteral("Batch Delete Error"));
  }
  record_menu::closeMenuRoute(route);
  co_return deleted;
}

// --- the shared menu ---

void RecordMenuModel::freeze() {
  // The uids are settled first because currentMenu() takes them: their number decides between a
  // single and a multiple menu. With nothing selected, the record's own uid makes a set of one. An
  // unavailable record gets an empty menu.
  frozenUids_.clear();
  for (const QString& uid : selection_) frozenUids_.insert(uid.toStdString());
  // A record outside any selection is the whole selection.
  if (frozenUids_.empty() && !ownUid().empty()) frozenUids_.insert(ownUid());
  frozen_ = available() ? currentMenu(frozenUids_) : scenes::MenuElements{};
  emit elementsChanged();
}

// Looks the frozen element up again in a freshly built menu, by action and not by index, since
// elements may have come or gone. The occurrence tells equal actions apart: for the second of two
// Copy Error Details elements the count is 1, so the first match is passed over and the second
// returned.
std::optional<scenes::MenuElement> RecordMenuModel::stillOffered(int index) const {
  if (index < 0 || index >= int(frozen_.size())) return std::nullopt;
  const scenes::MenuElement& chosen = frozen_[std::size_t(index)];
  if (chosen.separator || !chosen.enabled || !available()) return std::nullopt;
  int occurrence = 0;
  for (int i = 0; i < index; ++i) occurrence += frozen_[std::size_t(i)].action == chosen.action ? 1 : 0;
  for (const scenes::MenuElement& e : currentMenu(frozenUids_)) {
    if (e.separator || !e.enabled || e.action != chosen.action) continue;
    if (occurrence-- == 0) return e;
  }
  return std::nullopt;
}

// Works on the element found again, not the frozen one, so a copied text is the present one.
// Copying and deleting are handled here for both kinds; other actions go to the subclass through
// run().
void RecordMenuModel::trigger(int index, QQuickItem* context) {
  const std::optional<scenes::MenuElement> element = stillOffered(index);
  if (!element) {
    // Only an element that was enabled when frozen is logged; a click on a disabled one or an
    // index out of range is ignored quietly.
    if (index >= 0 && index < int(frozen_.size()) && frozen_[std::size_t(index)].enabled) {
      record_menu::logOf(deleteKind())
          .info("ignoring " + scenes::actionName(frozen_[std::size_t(index)].action).toStdString() +
                ": no longer offered");
    }
    return;
  }
  switch (element->action) {
    case scenes::MenuAction::CopyUid:
    case scenes::MenuAction::CopyErrorDetails:
      emit copyRequested(element->action, element->text, deleteKind() == BatchDeleteKind::takes ? "Take" : "Render");
      return;
    case scenes::MenuAction::DeleteSelection: {
      // A render's title is the element's own label, which keeps "Delete and Refund" for a failed
      // render.
      const QString title =
          deleteKind() == BatchDeleteKind::takes ? scenes::takeDeleteTitle(frozenUids_.size()) : element->label;
      emit deleteConfirmationRequested(title, deleteBody(frozenUids_.size()));
      return;
    }
    default:
      run(*element, context);
  }
}

// Returns false without starting anything while a deletion runs, without a container or with no
// frozen uids. The uids are passed as a copy, so a later freeze() does not alter a running
// deletion.
bool RecordMenuModel::confirmDelete(QObject* route) {
  if (deleting_ || !container_ || frozenUids_.empty()) return false;
  deleting_ = true;
  if (route) route->setProperty("busy", true);
  emit deletingChanged();
  launch(deleteRun(this, guard(), container_, deleteKind(), frozenUids_, QPointer<QObject>(route)), "batch delete");
  return true;
}

QCoro::Task<> RecordMenuModel::deleteRun(RecordMenuModel* self, state::WorkGuard alive, state::Container* container,
                                         BatchDeleteKind kind, scenes::UidSet uids, QPointer<QObject> route) {
  std::optional<scenes::UidSet> deleted = co_await batchDelete(container, kind, std::move(uids), std::move(route));
  co_await nextLoopTurn();
  // `self` may be destroyed during either wait above, so it is touched only after this check, with
  // no further wait behind it. The deletion itself does not depend on the model being alive.
  if (alive.expired()) co_return;
  self->deleting_ = false;
  emit self->deletingChanged();
  if (deleted) emit self->deleted(record_menu::uidList(*deleted));
}

// --- takes ---

void TakeMenuModel::setTakeId(qint64 id) {
  if (id == takeId_) return;
  takeId_ = id;
  emit recordChanged();
  if (completed_) observe();
}

void TakeMenuModel::componentComplete() {
  completed_ = true;
  observe();
}

// Observed while the menu lives: a re-check reads the holder the card shows.
void TakeMenuModel::observe() {
  if (!container_) return;
  sub_ = container_->listen(takeStateControllerProvider(takeId_),
                            [this](const auto&, const auto&) { emit availableChanged(); });
}

// The peek carries what the view already knows, so the menu can offer Copy UID even while the take
// has no data.
scenes::MenuElements TakeMenuModel::currentMenu(const scenes::UidSet& selection) const {
  if (!container_) return {};
  TakePeek peek;
  peek.id = takeId_;
  peek.uid = takeUid_.toStdString();
  peek.sequenceNumber = sequenceNumber_;
  return scenes::getTakeMenu(selection, peek, container_->read(takeStateControllerProvider(takeId_)));
}

QString TakeMenuModel::deleteBody(std::size_t count) const { return scenes::takeDeleteBody(count, sequenceNumber_); }

// container_ needs no check: trigger() comes here only with an element from currentMenu(), which
// is empty without a container. The title and hint come from the take's present data.
void TakeMenuModel::run(const scenes::MenuElement& element, QQuickItem*) {
  const Take* take = container_->read(takeStateControllerProvider(takeId_)).dataOrNull();
  if (!take) return;
  if (element.action == scenes::MenuAction::Rename) {
    emit renameRequested(QStringLiteral("Rename Take"), QStringLiteral("Enter a new name for the take:"),
                         QString::fromStdString(take->takeName()));
  } else if (element.action == scenes::MenuAction::ExportRecord) {
    emit exportRequested(QStringLiteral("Export Take ") + QString::number(take->sequenceNumber));
  }
}

void TakeMenuModel::rename(const QString& text, QQuickItem* context) {
  if (!container_) return;
  const Take* take = container_->read(takeStateControllerProvider(takeId_)).dataOrNull();
  // The take may have changed while the dialog was open.
  if (!take || !scenes::offers(currentMenu(frozenUids_), scenes::MenuAction::Rename)) return;
  std::optional<std::string> name = renameTarget(text, take->takeName());
  if (!name) return;
  launch(renameRun(container_, takeId_, std::move(*name), QPointer<QQuickItem>(context)), "rename take");
}

QCoro::Task<> TakeMenuModel::renameRun(state::Container* container, std::int64_t takeId, std::string name,
                                       QPointer<QQuickItem> context) {
  // Only ApiException is handled here; other exceptions leave the coroutine. The failure is logged
  // in any case, the dialog appears only if the view is still shown.
  try {
    co_await container->notifier(takeStateControllerProvider(takeId)).renameTake(std::move(name));
  } catch (const ApiException&) {
    const QString text = shownFailureText(std::current_exception());
    record_menu::takeCardLog().severe("rename failed: " + text.toStdString());
    if (record_menu::contextShown(context)) showErrorMessageDialog(context, text, QStringLiteral("Rename Error"));
  }
}

// --- renders ---

void RenderMenuModel::setRenderId(qint64 id) {
  if (id == renderId_) return;
  renderId_ = id;
  emit recordChanged();
  if (completed_) observe();
}

void RenderMenuModel::componentComplete() {
  completed_ = true;
  observe();
}

// A change of the render's state can make the menu appear or vanish, as available() depends on the
// synced state, so each notification asks the views to read it again.
void RenderMenuModel::observe() {
  if (!container_) return;
  sub_ = container_->listen(renderStateControllerProvider(renderId_),
                            [this](const auto&, const auto&) { emit availableChanged(); });
}

// Null without a container and in any state but Synced. The pointer leads into the controller's
// state, so the callers use it at once and do not keep it.
const Render* RenderMenuModel::render() const {
  if (!container_) return nullptr;
  const auto* synced = container_->read(renderStateControllerProvider(renderId_)).as<render_state::Synced>();
  return synced ? &synced->data : nullptr;
}

bool RenderMenuModel::available() const { return render() != nullptr; }

std::string RenderMenuModel::ownUid() const {
  const Render* r = render();
  return r ? r->uid : std::string();
}

scenes::MenuElements RenderMenuModel::currentMenu(const scenes::UidSet& selection) const {
  const Render* r = render();
  return r ? scenes::getRenderMenu(*r, selection) : scenes::MenuElements{};
}

// The render may have stopped being synced since the menu was frozen, hence the 0; the number
// appears in the text only for a count of at most one.
QString RenderMenuModel::deleteBody(std::size_t count) const {
  const Render* r = render();
  return scenes::renderDeleteBody(count, r ? r->takeSequenceNumber : 0);
}

// Retry and Cancel share one coroutine, told apart by the flag. As in the take model, container_
// is known to be set here, since without it no element is offered.
void RenderMenuModel::run(const scenes::MenuElement& element, QQuickItem* context) {
  if (element.action == scenes::MenuAction::Retry || element.action == scenes::MenuAction::Cancel) {
    launch(
        commandRun(container_, renderId_, element.action == scenes::MenuAction::Retry, QPointer<QQuickItem>(context)),
        "render command");
  } else if (element.action == scenes::MenuAction::ExportRecord) {
    emit exportRequested(QString());
  }
}

// Takes no model, so the command goes on when the menu is closed; only its error toast needs the
// view to be still shown.
QCoro::Task<> RenderMenuModel::commandRun(state::Container* container, std::int64_t renderId, bool retry,
                                          QPointer<QQuickItem> context) {
  std::shared_ptr<RenderApiClient> api = container->read(renderApiClientProvider);
  try {
    // The answer is not shown: the change arrives as the render's live update.
    if (retry) {
      co_await api->retryRenderV2(renderId);
    } else {
      co_await api->cancelRenderV2(renderId);
    }
  } catch (const ApiException&) {
    if (record_menu::contextShown(context)) {
      spawnErrorToast(context, shownFailureText(std::current_exception()),
                      retry ? QStringLiteral("Retry Error") : QStringLiteral("Cancel Error"));
    }
  }
}

}  // namespace vorlane

#include "moc_record_menu_models.cpp"
