#pragma once

// Files that tests lay out on disk.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace vorlane::fakes {

// Writes `content` to `path`, making the folders it needs.
inline void touchFile(const QString& path, const QByteArray& content = "x") {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(content);
}

// The bytes of the file at `path`; none when it cannot be read.
inline QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The checksum the service writes for `bytes`: their MD5 in base64.
inline std::string md5Base64(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64().toStdString();
}

// The checksum of the file at `path`; empty when it cannot be read.
inline std::string fileMd5Base64(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? md5Base64(f.readAll()) : std::string();
}

// What `folder` holds, hidden entries included, by name.
inline QStringList folderEntries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Makes `path` a folder whose inside cannot be read by its path, even by root: folders nested
// past the longest path the system takes, with a file at the bottom. Made through descriptors, as
// no path reaches the bottom; `std::filesystem::remove_all` removes it.
inline void makeUnreadableFolder(const QString& path) {
  ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
  int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  const std::string name(200, 'd');
  for (int depth = 0; depth < 25; ++depth) {
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  const int file = ::openat(fd, "frame.exr", O_WRONLY | O_CREAT, 0644);
  ::close(fd);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "x", 1), 1);
  ::close(file);
}

}  // namespace vorlane::fakes
