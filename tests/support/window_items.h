#pragma once

// Items of a window found by object name through the visual tree, popups and overlays included
// (findChild misses them: their QObject parents are not the items they are shown over).

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QList>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <functional>
#include <vector>

#include "tests/support/fake_crash_reporter.h"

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

// Waits for the window's next frame, before which every item is polished: laid out and placed as
// it will be drawn. What just appeared (a menu whose list has no height yet, a dialog that grew)
// takes clicks where a user would see it only from then on. False when no frame came.
inline bool nextFrameDrawn(QQuickWindow* window) {
  if (!window) return false;
  bool drawn = false;
  const QMetaObject::Connection c =
      QObject::connect(window, &QQuickWindow::frameSwapped, window, [&drawn] { drawn = true; });
  window->update();
  const bool ok = processEventsUntil([&] { return drawn; });
  QObject::disconnect(c);
  return ok;
}

// Waits until the window has drawn no frame for `quietMs` on end, as a window does once what
// moves on it has stopped; `frames` counts the frames drawn meanwhile. False when it kept drawing:
// something animates for ever (often unseen, under another item or in a hidden page).
inline bool comesToRest(QQuickWindow* window, int* frames = nullptr, int quietMs = 500) {
  if (!window) return false;
  int drawn = 0;
  QElapsedTimer sinceFrame;
  sinceFrame.start();
  const QMetaObject::Connection c = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
    ++drawn;
    sinceFrame.restart();
  });
  const bool ok = processEventsUntil([&] { return sinceFrame.elapsed() >= quietMs; });
  QObject::disconnect(c);
  if (frames) *frames = drawn;
  return ok;
}

// Files dragged in from outside the window (as from a file manager) over the centre of `target`:
// an enter and a move sent to the window. True when the item under the point took the drag.
inline bool dragFilesOver(QQuickWindow* window, QQuickItem* target, QMimeData* data) {
  if (!window || !target) return false;
  const QPoint at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
  QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &move);
  return enter.isAccepted() && move.isAccepted();
}

// Drags `files` over the centre of `target` and lets them go there; a drag the window refuses is
// taken back out. True when the drag was taken, and so dropped.
inline bool dropFilesOn(QQuickWindow* window, QQuickItem* target, const QList<QUrl>& files) {
  QMimeData data;
  data.setUrls(files);
  if (!dragFilesOver(window, target, &data)) {
    QDragLeaveEvent leave;
    if (window) QCoreApplication::sendEvent(window, &leave);
    return false;
  }
  const QPoint at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
  return true;
}
inline bool dropFileOn(QQuickWindow* window, QQuickItem* target, const QString& path) {
  return dropFilesOn(window, target, {QUrl::fromLocalFile(path)});
}

}  // namespace vorlane::fakes
