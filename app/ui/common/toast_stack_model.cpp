/*
 * Keeps one list of toasts per window and serves it to QML as a list model. The spawn functions
 * find or create the stack for an item's window, add a row and return a handle that later finds
 * the toast in whatever window it sits. A General toast with a duration counts down in a coroutine
 * that hovering pauses; the other kinds stay until dismissed. Waits are not cancelled: each
 * carries the generation it started with, and a stale one does nothing on waking. The list of
 * stacks and the handle counter are static and unlocked, so calls belong on the GUI thread.
 */
#include "app/ui/common/toast_stack_model.h"

#include "app/ui/common/qml_module_types.h"

#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <algorithm>
#include <utility>

#include "app/rest/api_exception.h"
#include "app/state/engine_container.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/url_opener_provider.h"
#include "app/ui/common/view_kit.h"
#include "app/utils/async.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace toast_stack {
namespace {

Logger& log() { return Logger::get("toast_stack_model"); }

// A QPointer turns null when its stack is destroyed, and each call drops the null entries first.
// Callers can therefore use the entries without a check, and a stack need not unregister itself.
std::vector<QPointer<ToastStackModel>>& liveStacks() {
  static std::vector<QPointer<ToastStackModel>> stacks;
  std::erase_if(stacks, [](const QPointer<ToastStackModel>& s) { return s.isNull(); });
  return stacks;
}

// Handles start at 1 and are shared by all stacks, so 0 is free to mean no toast, and a handle is
// enough to find a toast without its window.
ToastHandle nextToastHandle() {
  static ToastHandle next = 0;
  return ++next;
}

}  // namespace
}  // namespace toast_stack

ToastStackModel::ToastStackModel(state::Container* container, QObject* parent)
    : QAbstractListModel(parent), container_(container) {
  if (container_) {
    clock_ = container_->read(clockProvider);
    delay_ = container_->read(delayProvider);
  }
  // Without a container, or with a null provider value, the stack falls back to the system clock
  // and a real timer, so later code uses both unchecked.
  if (!clock_) clock_ = std::make_shared<SystemClock>();
  if (!delay_) delay_ = std::make_shared<TimerDelay>();
}

ToastStackModel::~ToastStackModel() = default;

int ToastStackModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant ToastStackModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const Toast& t = toasts_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case HandleRole:
      return t.handle;
    case KindRole:
      return static_cast<int>(t.kind);
    case TitleRole:
      return t.title;
    case MessageRole:
      return t.message;
    case HasFullErrorRole:
      // The path is not checked for existence here; that waits until openErrorFile.
      return t.kind == Kind::AssetBuild ? !t.full.stackTrace.isEmpty() : !t.errorFile.isEmpty();
    case HoveredRole:
      return t.hovered;
    default:
      return {};
  }
}

QHash<int, QByteArray> ToastStackModel::roleNames() const {
  return {{HandleRole, "handle"},
          {KindRole, "kind"},
          {TitleRole, "title"},
          {MessageRole, "message"},
          {HasFullErrorRole, "hasFullError"},
          {HoveredRole, "hovered"}};
}

// Only title and message are redacted. The error file path is stored as given, because
// openErrorFile needs the real one.
ToastHandle ToastStackModel::spawn(Kind kind, const QString& message, const QString& title, const QString& errorFile,
                                   std::optional<Duration> autoClose, FullError full) {
  Toast t;
  t.handle = toast_stack::nextToastHandle();
  t.kind = kind;
  t.title = ViewKit::redact(title);
  t.message = ViewKit::shownError(message);
  // The cut comes after redaction, since a cut made first could split a secret so that it is no
  // longer recognised. General messages keep their full length.
  if (kind != Kind::General) t.message = ViewKit::cutText(t.message, kMaxErrorLength);
  t.errorFile = errorFile;
  t.full = std::move(full);
  // For other kinds a given duration is dropped. A negative one becomes zero, so the toast closes
  // as soon as its wait ends.
  if (kind == Kind::General && autoClose) t.left = std::max(*autoClose, Duration::zero());
  beginInsertRows({}, count(), count());
  toasts_.push_back(std::move(t));
  endInsertRows();
  emit countChanged();
  // t has been moved from, so the countdown must run on the stored element, whose start time and
  // generation startRunning writes.
  Toast& added = toasts_.back();
  if (added.left) startRunning(added);
  return added.handle;
}

// An unknown or already dismissed handle changes nothing and gives false. A wait still under way
// is left alone: when it ends, expire no longer finds the handle.
bool ToastStackModel::dismiss(int handle) {
  const auto it = std::find_if(toasts_.begin(), toasts_.end(), [&](const Toast& t) { return t.handle == handle; });
  if (it == toasts_.end()) return false;
  const int row = static_cast<int>(it - toasts_.begin());
  beginRemoveRows({}, row, row);
  toasts_.erase(it);
  endRemoveRows();
  emit countChanged();
  return true;
}

// Entering stores what is left, and leaving starts a new wait for it. With 3000 ms left and a
// hover 1200 ms after the start, left becomes 1800 ms, which is the length of the next wait. The
// early return matters: a second enter would subtract the elapsed time twice.
void ToastStackModel::setHovered(int handle, bool hovered) {
  Toast* t = find(handle);
  if (!t || t->hovered == hovered) return;
  t->hovered = hovered;
  if (t->left) {
    // A clock that went backwards counts as no time passed, so left cannot grow.
    if (hovered) {
      *t->left -= std::max(clock_->now() - t->runningSince, Duration::zero());
      if (*t->left < Duration::zero()) *t->left = Duration::zero();
      ++t->generation;  // the wait under way no longer counts
    } else {
      startRunning(*t);
    }
  }
  const QModelIndex at = index(static_cast<int>(t - toasts_.data()));
  emit dataChanged(at, at, {HoveredRole});
}

bool ToastStackModel::openErrorFile(int handle) {
  const Toast* t = find(handle);
  if (!t || t->errorFile.isEmpty()) return false;
  // Only an existing plain file: the path comes from the add-on.
  const QFileInfo file(t->errorFile);
  // A relative path would depend on the working directory, and isFile also turns down directories.
  if (!file.isAbsolute() || !file.isFile()) {
    toast_stack::log().warning("no error file to open: " + redactForLog(t->errorFile.toStdString()));
    return false;
  }
  std::shared_ptr<UrlOpener> opener =
      container_ ? container_->read(urlOpenerProvider) : std::make_shared<QtUrlOpener>();
  return opener->openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

// The message comes from full, so it is not cut to kMaxErrorLength as the one in the row is.
QVariantMap ToastStackModel::fullError(int handle) const {
  const Toast* t = find(handle);
  if (!t || t->kind != Kind::AssetBuild) return {};
  return {{"message", t->full.message},
          {"details", t->full.details},
          {"stackTrace", t->full.stackTrace},
          {"title", t->title}};
}

// left is brought up to date only when a hover begins, so for a running toast the time since its
// start is subtracted here: 3000 ms left and 1000 ms elapsed give 2000 ms. No value means an
// unknown handle or a toast that does not close by itself.
std::optional<Duration> ToastStackModel::timeLeft(ToastHandle handle) const {
  const Toast* t = find(handle);
  if (!t || !t->left) return std::nullopt;
  if (t->hovered) return t->left;
  return std::max(*t->left - (clock_->now() - t->runningSince), Duration::zero());
}

QString ToastStackModel::message(ToastHandle handle) const {
  const Toast* t = find(handle);
  return t ? t->message : QString();
}

// The pointer leads into the vector, so it holds only until the next insert or removal.
ToastStackModel::Toast* ToastStackModel::find(ToastHandle handle) {
  for (Toast& t : toasts_)
    if (t.handle == handle) return &t;
  return nullptr;
}

const ToastStackModel::Toast* ToastStackModel::find(ToastHandle handle) const {
  return const_cast<ToastStackModel*>(this)->find(handle);
}

// toast.left must hold a value. Raising the generation makes earlier waits stale, so only the
// newest can close the toast. The coroutine gets the handle and not the toast, whose address may
// change meanwhile.
void ToastStackModel::startRunning(Toast& toast) {
  toast.runningSince = clock_->now();
  const std::uint64_t generation = ++toast.generation;
  launch(runDown(this, state::WorkGuard(alive_), delay_, toast.handle, generation, *toast.left), "toast timer");
}

// The stack may be destroyed during the wait, so the guard is tested before self is touched. The
// coroutine holds its own share of the delay, which keeps it alive until then.
QCoro::Task<> ToastStackModel::runDown(ToastStackModel* self, state::WorkGuard alive, std::shared_ptr<Delay> delay,
                                       ToastHandle handle, std::uint64_t generation, Duration duration) {
  co_await delay->wait(duration);
  if (!alive.expired()) self->expire(handle, generation);
}

// If a wait starts at generation 1, a hover makes it 2 and leaving makes it 3 with a new wait. The
// first wait still ends, but its 1 no longer matches.
void ToastStackModel::expire(ToastHandle handle, std::uint64_t generation) {
  const Toast* t = find(handle);
  if (!t || t->generation != generation || t->hovered) return;
  dismiss(handle);
}

// Gives the window's stack, created on first use, or null when the item is null, is in no window,
// or a new stack would have no engine.
ToastStackModel* ToastStackModel::forContext(QQuickItem* context) {
  QQuickWindow* window = context ? context->window() : nullptr;
  if (!window) return nullptr;
  for (const auto& s : toast_stack::liveStacks())
    if (s->window_ == window) return s.data();
  QQmlEngine* engine = qmlEngine(context);
  if (!engine) return nullptr;
  auto* model = new ToastStackModel(EngineContainer::of(engine), window);
  model->window_ = window;
  // Registered before the view is built, so a lookup made during its creation finds this stack
  // instead of making a second one.
  toast_stack::liveStacks().push_back(model);
  // The view of the stack lives over the window's content, in every page's corner.
  QQmlComponent component(engine);
  loadFromModule(component, QStringLiteral("Vorlane.Common"), QStringLiteral("ToastStack"));
  QObject* view = component.isReady()
                      ? component.createWithInitialProperties({{"parent", QVariant::fromValue(window->contentItem())},
                                                               {"stackModel", QVariant::fromValue(model)}},
                                                              engine->rootContext())
                      : nullptr;
  // Without a view the model is still returned and stays owned by the window.
  if (!view) {
    toast_stack::log().severe("toast stack failed: " + component.errorString().toStdString());
  } else {
    // Goes with the window's content, and the toasts with their view.
    view->setParent(window->contentItem());
    model->setParent(view);
  }
  return model;
}

ToastStackModel* ToastStackModel::holding(ToastHandle handle) {
  for (const auto& s : toast_stack::liveStacks())
    if (s->contains(handle)) return s.data();
  return nullptr;
}

// Like the other spawn functions, returns 0 when the item yields no stack.
ToastHandle spawnGeneralToast(QQuickItem* context, const QString& message, Duration autoCloseDuration) {
  ToastStackModel* stack = ToastStackModel::forContext(context);
  return stack ? stack->spawn(ToastStackModel::Kind::General, message, {}, {}, autoCloseDuration) : 0;
}

ToastHandle spawnErrorToast(QQuickItem* context, const QString& message, const QString& title) {
  ToastStackModel* stack = ToastStackModel::forContext(context);
  return stack ? stack->spawn(ToastStackModel::Kind::Error, message, title, {}, std::nullopt) : 0;
}

ToastHandle showErrorMessageDialog(QQuickItem* context, const QString& message, const QString& title) {
  return spawnErrorToast(context, message, title);
}

ToastHandle showProviderErrorMessageDialog(QQuickItem* context, const QString& message, const QString& errorFilePath) {
  ToastStackModel* stack = ToastStackModel::forContext(context);
  return stack ? stack->spawn(ToastStackModel::Kind::Plugin, message, QStringLiteral("Plugin Error"), errorFilePath,
                              std::nullopt)
               : 0;
}

// The message goes in twice: redacted and cut for the row, and whole for fullError.
ToastHandle assetErrorVorlaneToast(QQuickItem* context, const QString& message, const QString& details,
                                   const QString& stackTrace) {
  ToastStackModel* stack = ToastStackModel::forContext(context);
  return stack ? stack->spawn(ToastStackModel::Kind::AssetBuild, message, QStringLiteral("Asset Build Failed"), {},
                              std::nullopt, {message, details, stackTrace})
               : 0;
}

bool dismissToast(ToastHandle handle) {
  ToastStackModel* stack = ToastStackModel::holding(handle);
  return stack && stack->dismiss(handle);
}

// Strips the exception prefix but does not redact; spawn does that for a toast's message.
QString shownFailureText(std::exception_ptr failure) {
  return QString::fromStdString(withoutExceptionPrefix(errorTextOf(std::move(failure))));
}

// Takes milliseconds, and zero or less selects three seconds. The C++ function differs: there a
// zero duration closes the toast at once.
int Toasts::spawnGeneralToast(QQuickItem* context, const QString& message, int autoCloseDuration) {
  const Duration d = autoCloseDuration > 0 ? Duration(std::chrono::milliseconds(autoCloseDuration))
                                           : Duration(std::chrono::seconds(3));
  return vorlane::spawnGeneralToast(context, message, d);
}

int Toasts::spawnErrorToast(QQuickItem* context, const QString& message, const QString& title) {
  // The qualifier is needed here and below: without it the name would find this method and call
  // itself.
  return vorlane::spawnErrorToast(context, message, title);
}

int Toasts::showErrorMessageDialog(QQuickItem* context, const QString& message, const QString& title) {
  return vorlane::showErrorMessageDialog(context, message, title);
}

int Toasts::showProviderErrorMessageDialog(QQuickItem* context, const QString& message, const QString& errorFilePath) {
  return vorlane::showProviderErrorMessageDialog(context, message, errorFilePath);
}

int Toasts::assetErrorVorlaneToast(QQuickItem* context, const QString& message, const QString& details,
                                   const QString& stackTrace) {
  return vorlane::assetErrorVorlaneToast(context, message, details, stackTrace);
}

bool Toasts::dismiss(int handle) { return dismissToast(handle); }

}  // namespace vorlane

#include "moc_toast_stack_model.cpp"
