#pragma once

// The shared dialogs, shown over the window of a view, and the stack of open dialogs in the order
// they were opened. A dialog closes only while it is the top one, and only once: a second close
// (an action and its button both closing) never takes the dialog or page beneath it. Every show
// function returns the dialog; its finished(result) signal tells when it has closed.

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QVariant>

#include <optional>
#include <string>
#include <vector>

namespace vorlane {

// The name a rename dialog's text gives: the text without the blanks around it; empty, which the
// dialog does not take, when nothing of it would show (blanks, zero-width or filler characters)
// or when it holds a line break.
QString renameDialogName(const QString& text);
// What a rename sends for the dialog's text: nothing for no name or the current one.
std::optional<std::string> renameTarget(const QString& text, const std::string& currentName);

class Dialogs : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int depth READ depth NOTIFY depthChanged)

 public:
  using QObject::QObject;

  // Shows a dialog (a Popup with a `closing` flag, a `result` and a finished(result) signal) made
  // from component over the window of context; null when context is in no window.
  Q_INVOKABLE QObject* open(QQuickItem* context, QQmlComponent* component, const QVariantMap& properties = {});
  Q_INVOKABLE bool isTop(QObject* route) const;
  // Closes route with result when it is the top dialog and not closing already.
  Q_INVOKABLE bool closeRoute(QObject* route, const QVariant& result = {});
  // The dialog an item is shown in, or null.
  Q_INVOKABLE QObject* routeOf(QQuickItem* item) const;
  // The shared close action: closes the dialog context is in, when it is the top one.
  Q_INVOKABLE bool close(QQuickItem* context, const QVariant& result = {});

  // The confirm action gets the dialog, to close it when its work is done.
  Q_INVOKABLE QObject* showConfirmationDialog(QQuickItem* context, const QString& title, const QString& richMessage,
                                              const QJSValue& confirmAction);
  // The rename action gets the new name and the dialog.
  Q_INVOKABLE QString renameName(const QString& text) const { return renameDialogName(text); }
  Q_INVOKABLE QObject* showRenameDialog(QQuickItem* context, const QString& title, const QString& message,
                                        const QString& hint, const QJSValue& renameAction);
  Q_INVOKABLE QObject* showCopyUidDialog(QQuickItem* context, const QString& text, const QString& kind);
  Q_INVOKABLE QObject* showCopyErrorDetailsDialog(QQuickItem* context, const QString& text, const QString& kind);
  Q_INVOKABLE QObject* showSSEReconnectDialog(QQuickItem* context);
  Q_INVOKABLE QObject* showFullErrorDialog(QQuickItem* context, const QString& message, const QString& identifiers,
                                           const QString& stackTrace, const QString& title);
  Q_INVOKABLE QObject* showSlideDialog(QQuickItem* context, QQmlComponent* view,
                                       const QVariantMap& viewProperties = {});

  int depth() const { return static_cast<int>(routes_.size()); }
  QObject* top() const { return routes_.empty() ? nullptr : routes_.back().data(); }

 signals:
  void depthChanged();

 private slots:
  void routeClosed();

 private:
  void prune();
  QObject* show(QQuickItem* context, const char* type, const QVariantMap& properties);
  std::vector<QPointer<QObject>> routes_;
  QHash<QString, QPointer<QQmlComponent>> components_;
};

}  // namespace vorlane
