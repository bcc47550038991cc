#pragma once

// Records what goes through Qt's message handler (qWarning, qCWarning and the like: Qt itself, and
// code that logs on a Qt logging category) while it lives, for tests that show a component drives
// Qt without its complaints, or logs what it should. The application's own loggers are recorded
// by LogCapture (log_capture.h). Qt has one handler for the process, so one recorder at a time;
// the handler before it is restored at the end. Qt may print from any thread.

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vorlane::test {

class QtMessages {
 public:
  // With a category, only the messages of that category are kept.
  explicit QtMessages(QByteArray category = {}) {
    {
      QMutexLocker lock(&mutex());
      recorded().clear();
      kept() = std::move(category);
    }
    previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
      QMutexLocker lock(&mutex());
      if (kept().isEmpty() || kept() == context.category) recorded() << message;
    });
  }
  ~QtMessages() { qInstallMessageHandler(previous_); }
  QtMessages(const QtMessages&) = delete;
  QtMessages& operator=(const QtMessages&) = delete;

  QStringList all() const {
    QMutexLocker lock(&mutex());
    return recorded();
  }
  // The messages that contain `part`.
  QStringList containing(const QString& part) const { return all().filter(part); }

 private:
  static QStringList& recorded() {
    static QStringList messages;
    return messages;
  }
  static QByteArray& kept() {
    static QByteArray category;
    return category;
  }
  static QMutex& mutex() {
    static QMutex m;
    return m;
  }
  QtMessageHandler previous_ = nullptr;
};

}  // namespace vorlane::test
