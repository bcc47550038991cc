#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>
class A : public QObject {
  Q_OBJECT
  QML_ELEMENT
};
