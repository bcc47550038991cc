/*
 * Declares an empty QObject class that QML can instantiate by name.
 */
#pragma once
#include <QtQml/qqmlregistration.h>
#include <QObject>
class B : public QObject {
  Q_OBJECT
  QML_ELEMENT
};
