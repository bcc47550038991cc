#pragma once

// Turns a signal of a QML object (known only by its signature) into a typed signal that
// coroutines can await.

#include <QObject>

namespace vorlane {

class SignalBridge final : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 public slots:
  void fireInt(int value) { emit firedInt(value); }

 signals:
  void firedInt(int value);
};

}  // namespace vorlane
