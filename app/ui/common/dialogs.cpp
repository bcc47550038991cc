/*
 * Creates dialogs from QML components over the window of a given item and keeps them as a stack of
 * weak pointers, newest last. The typed show functions go through show(), which finds or makes the
 * component, and then open(), which creates the dialog and puts it on the stack. Closing takes two
 * steps: closeRoute() stores the result and asks the dialog to close, and the dialog's closed()
 * signal later brings routeClosed(), which takes it off the stack, reports the result and deletes
 * it. The free functions for rename texts use none of this state.
 */
#include "app/ui/common/dialogs.h"

#include "app/ui/common/qml_module_types.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

#include <algorithm>

#include "app/utils/logging.h"

namespace vorlane {

namespace dialogs {
namespace {
Logger& log() { return Logger::get("dialogs"); }
}  // namespace
}  // namespace dialogs

QObject* Dialogs::open(QQuickItem* context, QQmlComponent* component, const QVariantMap& properties) {
  if (!context || !context->window() || !component) {
    dialogs::log().warning("no view to show a dialog over");
    return nullptr;
  }
  QQuickItem* host = context->window()->contentItem();
  if (!component->isReady()) {
    dialogs::log().severe("dialog failed: " + component->errorString().toStdString());
    return nullptr;
  }
  QVariantMap initial = properties;
  // insert() replaces an existing key, so a "parent" among the caller's properties gives way to
  // the window's content item.
  initial.insert(QStringLiteral("parent"), QVariant::fromValue(host));
  // The engine's own context: a dialog outlives the view that opened it.
  QQmlEngine* engine = qmlEngine(context);
  QObject* route = component->createWithInitialProperties(initial, engine ? engine->rootContext() : nullptr);
  if (!route) {
    dialogs::log().severe("dialog failed: " + component->errorString().toStdString());
    return nullptr;
  }
  // The content item becomes the QObject parent too, so a dialog still open when its window goes
  // is destroyed with it. Explicit C++ ownership keeps the QML garbage collector from taking it
  // earlier.
  route->setParent(host);
  QQmlEngine::setObjectOwnership(route, QQmlEngine::CppOwnership);
  // Dead entries go first, so the depth announced below counts the new dialog and no destroyed
  // ones.
  prune();
  routes_.emplace_back(route);
  // The route is known here only as a QObject, so its QML signal is connected by name.
  // routeClosed() takes no argument and learns the dialog from sender().
  connect(route, SIGNAL(closed()), this, SLOT(routeClosed()));
  emit depthChanged();
  QMetaObject::invokeMethod(route, "open");
  return route;
}

// Null is refused first: with an empty stack, or a destroyed dialog as the last entry, top() is
// null too and would compare equal.
bool Dialogs::isTop(QObject* route) const { return route && top() == route; }

bool Dialogs::closeRoute(QObject* route, const QVariant& result) {
  // The dialog stays on the stack until closed() arrives, so it can still be the top one when a
  // second close comes. The flag set below makes that second call return false and leaves the
  // first result in place.
  if (!isTop(route) || route->property("closing").toBool()) return false;
  route->setProperty("closing", true);
  route->setProperty("result", result);
  QMetaObject::invokeMethod(route, "close");
  return true;
}

// Climbs from the item through its visual parents and compares each with the content item of every
// open dialog. The first match is the nearest enclosing dialog; an item on a plain page reaches
// the root and gives null.
QObject* Dialogs::routeOf(QQuickItem* item) const {
  for (QQuickItem* it = item; it; it = it->parentItem()) {
    for (const auto& r : routes_) {
      if (r && r->property("contentItem").value<QQuickItem*>() == it) return r.data();
    }
  }
  return nullptr;
}

// For an item in no dialog routeOf() gives null, which isTop() refuses, so the call returns false
// and changes nothing.
bool Dialogs::close(QQuickItem* context, const QVariant& result) { return closeRoute(routeOf(context), result); }

void Dialogs::routeClosed() {
  QObject* route = sender();
  const auto it = std::find(routes_.begin(), routes_.end(), route);
  // A route no longer on the stack is ignored, so finished() is sent once per dialog even if
  // closed() comes again.
  if (it == routes_.end()) return;
  routes_.erase(it);
  prune();
  emit depthChanged();
  // The stack is already shorter here, so a handler of finished() that asks for the depth or opens
  // another dialog finds this one gone. The result is read from the property closeRoute() set.
  QMetaObject::invokeMethod(route, "finished", Q_ARG(QVariant, route->property("result")));
  // The dialog is still emitting closed() at this point, so deletion waits for the event loop.
  route->deleteLater();
}

QObject* Dialogs::show(QQuickItem* context, const char* type, const QVariantMap& properties) {
  QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
  if (!engine) {
    dialogs::log().warning("no view to show a dialog over");
    return nullptr;
  }
  // One component per dialog type (this singleton is one per engine), made from the type's name.
  QPointer<QQmlComponent>& component = components_[QString::fromLatin1(type)];
  if (!component) {
    component = new QQmlComponent(engine, this);
    loadFromModule(*component, QStringLiteral("Vorlane.Common"), QString::fromLatin1(type));
  }
  return open(context, component, properties);
}

QObject* Dialogs::showConfirmationDialog(QQuickItem* context, const QString& title, const QString& richMessage,
                                         const QJSValue& confirmAction) {
  return show(context, "ConfirmationDialog",
              {{"title", title}, {"message", richMessage}, {"confirmAction", QVariant::fromValue(confirmAction)}});
}

namespace {

// Characters that draw nothing: format characters (zero-width space, word joiner) and the Hangul
// fillers, which are letters by category but blank on screen.
bool drawsNothing(QChar c) {
  const char16_t u = c.unicode();
  return c.isSpace() || c.category() == QChar::Other_Format || u == 0x115F || u == 0x1160 || u == 0x3164 || u == 0xFFA0;
}

bool breaksLine(QChar c) {
  const char16_t u = c.unicode();
  return u == '\n' || u == '\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029;
}

}  // namespace

QString renameDialogName(const QString& text) {
  // Only the ends are trimmed: "abc" followed by a newline gives "abc", while a newline between
  // "a" and "b" stays and is refused below.
  const QString name = text.trimmed();
  // A name is one line that shows something.
  if (std::any_of(name.begin(), name.end(), breaksLine)) return {};
  // all_of is true for an empty range, so a text of nothing but blanks, trimmed to nothing, ends
  // here too.
  if (std::all_of(name.begin(), name.end(), drawsNothing)) return {};
  return name;
}

std::optional<std::string> renameTarget(const QString& text, const std::string& currentName) {
  const std::string name = renameDialogName(text).toStdString();
  // The comparison is with the trimmed name, so the current name with spaces around it counts as
  // no change.
  if (name.empty() || name == currentName) return std::nullopt;
  return name;
}

QObject* Dialogs::showRenameDialog(QQuickItem* context, const QString& title, const QString& message,
                                   const QString& hint, const QJSValue& renameAction) {
  return show(
      context, "RenameDialog",
      {{"title", title}, {"message", message}, {"hint", hint}, {"renameAction", QVariant::fromValue(renameAction)}});
}

QObject* Dialogs::showCopyUidDialog(QQuickItem* context, const QString& text, const QString& kind) {
  return show(context, "CopyUidDialog", {{"text", text}, {"kind", kind}});
}

QObject* Dialogs::showCopyErrorDetailsDialog(QQuickItem* context, const QString& text, const QString& kind) {
  return show(context, "CopyErrorDetailsDialog", {{"text", text}, {"kind", kind}});
}

QObject* Dialogs::showSSEReconnectDialog(QQuickItem* context) { return show(context, "SSEReconnectDialog", {}); }

QObject* Dialogs::showFullErrorDialog(QQuickItem* context, const QString& message, const QString& identifiers,
                                      const QString& stackTrace, const QString& title) {
  return show(context, "FullErrorDialog",
              {{"message", message}, {"identifiers", identifiers}, {"stackTrace", stackTrace}, {"title", title}});
}

QObject* Dialogs::showSlideDialog(QQuickItem* context, QQmlComponent* view, const QVariantMap& viewProperties) {
  return show(context, "SlideDialogRoute", {{"view", QVariant::fromValue(view)}, {"viewProperties", viewProperties}});
}

void Dialogs::prune() {
  // erase_if keeps the order of the remaining entries, so the last one is still the most recently
  // opened.
  std::erase_if(routes_, [](const QPointer<QObject>& r) { return r.isNull(); });
}

}  // namespace vorlane

#include "moc_dialogs.cpp"
