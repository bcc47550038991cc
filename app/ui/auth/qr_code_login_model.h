#pragma once

// The QR-code sign-in page's model: which view the sign-in state calls for (the loading
// indicator, the error view of a failed step or the QR code of the login token), the QR code's
// reveal a second after each build, and the retry of the failed step.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>

#include <QCoro/QCoroTask>

#include "app/state/auth/auth_state.h"
#include "app/state/container.h"
#include "app/ui/common/view_models/container_view_model.h"

namespace vorlane {

// The model's kinds of view, on a base of its own so that the snapshot before it can name them
// (`QRCodeLoginKinds.Qr` in QML: QML tooling of Qt 6.4 finds no enum of a base through the model).
class QRCodeLoginKinds : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the kinds of the sign-in page's view")

 public:
  enum class View { Loading, Error, Qr };
  Q_ENUM(View)

  using ContainerViewModel::ContainerViewModel;
};

struct QRCodeLoginView {
  Q_GADGET
  QML_VALUE_TYPE(qrCodeLoginView)
  // A QRCodeLoginKinds::View, as an int (see contentDisplayType.kind).
  Q_PROPERTY(int view READ viewValue)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString message MEMBER message)
  Q_PROPERTY(QString loginToken MEMBER loginToken)

 public:
  QRCodeLoginKinds::View view = QRCodeLoginKinds::View::Loading;
  QString title;       // of the error view
  QString message;     // of the error view
  QString loginToken;  // of the QR view
  int viewValue() const { return static_cast<int>(view); }
  bool operator==(const QRCodeLoginView&) const = default;

  static QRCodeLoginView of(const AuthState& state);
};

class QRCodeLoginModel : public QRCodeLoginKinds {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vorlane::QRCodeLoginView state READ state NOTIFY stateChanged)
  Q_PROPERTY(bool qrRevealed READ qrRevealed NOTIFY qrRevealedChanged)

 public:
  static constexpr std::chrono::milliseconds kRevealDelay{1000};

  explicit QRCodeLoginModel(QObject* parent = nullptr);
  ~QRCodeLoginModel() override;

  const QRCodeLoginView& state() const { return state_; }
  bool qrRevealed() const { return qrRevealed_; }

  // Retries the step that failed in the current state; false when it calls for no retry.
  Q_INVOKABLE bool retry();

 signals:
  void stateChanged();
  void qrRevealedChanged();

 private:
  void attach(state::Container& container) override;
  void build(const AuthState& state);
  void setQrRevealed(bool revealed);

  state::Subscription subscription_;
  QRCodeLoginView state_;
  bool qrRevealed_ = false;
  state::WorkTurns reveals_;  // of the QR code, one a build
};

}  // namespace vorlane
