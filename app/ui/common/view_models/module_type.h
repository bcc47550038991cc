#pragma once

// A QML type of one of the application's modules, loaded when first asked for. A document that a
// view names only through a ModuleType is neither compiled nor typed, nor is anything it uses,
// until its component is wanted: a screen that starts hidden costs nothing before it shows.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

class QQmlComponent;

namespace vorlane {

class ModuleType : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString module MEMBER module_)
  Q_PROPERTY(QString type MEMBER type_)

 public:
  explicit ModuleType(QObject* parent = nullptr);
  ~ModuleType() override;

  // The type's component, loaded on the first call (Ready, or an Error that is logged); the same
  // one after.
  Q_INVOKABLE QQmlComponent* component();

 private:
  QString module_, type_;
  QQmlComponent* component_ = nullptr;
};

}  // namespace vorlane
