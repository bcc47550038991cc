#pragma once

// Records what Qt itself prints (qWarning and the like) while it lives, for tests that show a
// component drives Qt without its complaints. One recorder at a time; the handler before it is
// restored at the end.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vorlane::test {

class QtMessages {
 public:
  QtMessages() {
    recorded().clear();
    previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
      recorded() << message;
    });
  }
  ~QtMessages() { qInstallMessageHandler(previous_); }
  QtMessages(const QtMessages&) = delete;
  QtMessages& operator=(const QtMessages&) = delete;

  const QStringList& all() const { return recorded(); }
  // The messages that contain `part`.
  QStringList containing(const QString& part) const { return recorded().filter(part); }

 private:
  static QStringList& recorded() {
    static QStringList messages;
    return messages;
  }
  QtMessageHandler previous_ = nullptr;
};

}  // namespace vorlane::test
