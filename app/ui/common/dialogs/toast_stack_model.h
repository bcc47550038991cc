#pragma once

// The toasts of one window, newest last: general ones close by themselves after their time (which
// stops running while the pointer rests on them), error ones stay until closed. Every text is
// redacted before it is kept, so no toast shows a secret. An asset build failure also keeps its whole
// error as given, for the full error dialog (which redacts what it shows and copies): the toast
// outlives the card that raised it.

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "app/state/container.h"
#include "app/utils/clock.h"

class QQuickItem;
class QQuickWindow;

namespace vorlane {

// Names one shown toast across every window; 0 names none.
using ToastHandle = int;

class ToastStackModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the toast functions, one per window")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  // What the stack draws for a toast: its "kind" role.
  enum class Kind { General, Error, Plugin, AssetBuild };
  Q_ENUM(Kind)
  // hasFullError: the toast offers "OPEN FULL ERROR" (an add-on error file, an asset build's trace).
  enum Role { HandleRole = Qt::UserRole + 1, KindRole, TitleRole, MessageRole, HasFullErrorRole, HoveredRole };
  // What the full error dialog shows of an asset build failure: all of it.
  struct FullError {
    QString message, details, stackTrace;
  };

  // Error messages show this many characters at most.
  static constexpr qsizetype kMaxErrorLength = 300;

  // Takes its clock, delay and URL opener from container (real time and the platform's opener
  // without one).
  explicit ToastStackModel(state::Container* container, QObject* parent = nullptr);
  ~ToastStackModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return static_cast<int>(toasts_.size()); }

  ToastHandle spawn(Kind kind, const QString& message, const QString& title, const QString& errorFile,
                    std::optional<Duration> autoClose, FullError full = {});
  Q_INVOKABLE bool dismiss(int handle);
  // The pointer entered or left the toast: its time stops, or runs on with what was left.
  Q_INVOKABLE void setHovered(int handle, bool hovered);
  // Opens the full error file of an add-on error toast with the system's handler.
  Q_INVOKABLE bool openErrorFile(int handle);
  // The arguments of the full error dialog of an asset build failure toast: {message, details,
  // stackTrace, title}; empty for other toasts.
  Q_INVOKABLE QVariantMap fullError(int handle) const;

  bool contains(ToastHandle handle) const { return find(handle) != nullptr; }
  // The time a general toast has left, as of now; none for toasts that stay.
  std::optional<Duration> timeLeft(ToastHandle handle) const;
  QString message(ToastHandle handle) const;

  // The stack of the window `context` is in, made on first use; null when context is in no window.
  static ToastStackModel* forContext(QQuickItem* context);
  // The stack that holds a handle, in any window.
  static ToastStackModel* holding(ToastHandle handle);

 signals:
  void countChanged();

 private:
  struct Toast {
    ToastHandle handle = 0;
    Kind kind = Kind::General;
    QString title, message, errorFile;
    FullError full;
    std::optional<Duration> left;  // time to run while not hovered
    bool hovered = false;
    Instant runningSince;
    std::uint64_t generation = 0;  // a wait of an older generation no longer counts
  };

  Toast* find(ToastHandle handle);
  const Toast* find(ToastHandle handle) const;
  void startRunning(Toast& toast);
  void expire(ToastHandle handle, std::uint64_t generation);
  static QCoro::Task<> runDown(ToastStackModel* self, state::WorkGuard alive, std::shared_ptr<Delay> delay,
                               ToastHandle handle, std::uint64_t generation, Duration duration);

  state::Container* container_ = nullptr;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<Delay> delay_;
  std::vector<Toast> toasts_;
  QPointer<QQuickWindow> window_;
  std::shared_ptr<void> alive_ = std::make_shared<char>(0);  // what its timers' guards watch
};

// The application's toasts, shown in the bottom-right corner of the window of `context`.
ToastHandle spawnGeneralToast(QQuickItem* context, const QString& message,
                              Duration autoCloseDuration = std::chrono::seconds(3));
ToastHandle spawnErrorToast(QQuickItem* context, const QString& message, const QString& title);
// An action the user started failed: an error toast with a title of the caller's choosing.
ToastHandle showErrorMessageDialog(QQuickItem* context, const QString& message, const QString& title);
// An add-on error ("Plugin Error"), which can open the add-on's full error file when one is given.
ToastHandle showProviderErrorMessageDialog(QQuickItem* context, const QString& message,
                                           const QString& errorFilePath = {});
// A version build failed ("Asset Build Failed"): "OPEN FULL ERROR", offered with a stack trace,
// shows the whole message with details and trace.
ToastHandle assetErrorVorlaneToast(QQuickItem* context, const QString& message, const QString& details,
                                   const QString& stackTrace);
bool dismissToast(ToastHandle handle);
// What a toast or dialog says of a failed action: the failure's text as the screens show it
// (errorTextOf), without the "Exception: " that the holders' failure texts carry.
QString shownFailureText(std::exception_ptr failure);

// The same for QML: Toasts.spawnGeneralToast(item, "Saved"), ...
class Toasts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  // autoCloseDuration in milliseconds; 0 or less takes the default 3 s.
  Q_INVOKABLE int spawnGeneralToast(QQuickItem* context, const QString& message, int autoCloseDuration = 0);
  Q_INVOKABLE int spawnErrorToast(QQuickItem* context, const QString& message, const QString& title);
  Q_INVOKABLE int showErrorMessageDialog(QQuickItem* context, const QString& message, const QString& title);
  Q_INVOKABLE int showProviderErrorMessageDialog(QQuickItem* context, const QString& message,
                                                 const QString& errorFilePath = {});
  Q_INVOKABLE int assetErrorVorlaneToast(QQuickItem* context, const QString& message, const QString& details,
                                         const QString& stackTrace);
  Q_INVOKABLE bool dismiss(int handle);
};

}  // namespace vorlane
