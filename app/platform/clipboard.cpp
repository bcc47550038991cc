/*
 * Passes text to and from Qt's clipboard; without a GUI application, writes do nothing and reads
 * give an empty text.
 */
#include "app/platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace vorlane {

namespace {
QClipboard* systemClipboard() {
  // The cast gives null both for a console application and for none at all, so Qt's clipboard is
  // never asked for without the GUI application it needs.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}
}  // namespace

void QtClipboard::setText(const QString& text, bool sensitive) {
  QClipboard* clipboard = systemClipboard();
  if (!clipboard) return;
  if (!sensitive) {
    clipboard->setText(text);
    return;
  }
  auto* data = new QMimeData;
  data->setText(text);
  // Clipboard managers on Linux keep no history of entries carrying this hint.
  data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
  // The clipboard takes ownership of the data, so it is not deleted here.
  clipboard->setMimeData(data);
}

QString QtClipboard::text() const {
  QClipboard* clipboard = systemClipboard();
  return clipboard ? clipboard->text() : QString();
}

void QtClipboard::clear() {
  if (QClipboard* clipboard = systemClipboard()) clipboard->clear();
}

}  // namespace vorlane
