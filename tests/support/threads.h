#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>

namespace vorlane::fakes {

// How many threads of this process have a name that starts with `prefix` (as the kernel keeps it:
// 15 characters at most).
inline int threadsNamed(const QByteArray& prefix) {
  int n = 0;
  for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith(prefix)) ++n;
  }
  return n;
}

}  // namespace vorlane::fakes
