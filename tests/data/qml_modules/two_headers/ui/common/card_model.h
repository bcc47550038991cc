/*
 * Declares an empty QObject type registered as a QML element.
 */
#pragma once
#include <QtQml/qqmlregistration.h>
#include <QObject>
class A : public QObject {
  Q_OBJECT
  QML_ELEMENT
};
