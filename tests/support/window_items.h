#pragma once

// Items of a window found by object name through the visual tree, popups and overlays included
// (findChild misses them: their QObject parents are not the items they are shown over).

#include <QQuickItem>
#include <QQuickWindow>

#include <functional>
#include <vector>

namespace vorlane::fakes {

inline void eachWindowItem(QQuickItem* from, const std::function<void(QQuickItem*)>& visit) {
  if (!from) return;
  visit(from);
  for (QQuickItem* child : from->childItems()) eachWindowItem(child, visit);
}

// Every visible item of that name, in tree order; visibleOnly=false takes hidden ones too.
inline std::vector<QQuickItem*> findAllInWindow(QQuickWindow* window, const QString& name, bool visibleOnly = true) {
  std::vector<QQuickItem*> found;
  if (!window) return found;
  eachWindowItem(window->contentItem(), [&](QQuickItem* item) {
    if (item->objectName() == name && (!visibleOnly || item->isVisible())) found.push_back(item);
  });
  return found;
}

inline QQuickItem* findInWindow(QQuickWindow* window, const QString& name, bool visibleOnly = true) {
  const auto all = findAllInWindow(window, name, visibleOnly);
  return all.empty() ? nullptr : all.front();
}

}  // namespace vorlane::fakes
