// The smallest Qt Quick window program: the yardstick for the host's start-up.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QQuickView view;
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  auto* component = new QQmlComponent(view.engine(), &view);
  component->setData("import QtQuick\nRectangle { color: \"black\" }", QUrl());
  view.setContent(QUrl(), component, component->create());
  view.resize(1152, 720);
  view.show();
  return QGuiApplication::exec();
}
