#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>
class B : public QObject {
  Q_OBJECT
  QML_ELEMENT
};
