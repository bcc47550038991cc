#pragma once

// A small disk mounted at a folder and filled to the last byte, or to `room` bytes short of it,
// unmounted when this goes. Where mounting is not allowed, `mounted` is false and the folder is
// left as it was.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace vorlane::fakes {

struct FullDisk {
  QByteArray path;
  bool mounted = false;
  explicit FullDisk(const QString& folder, qint64 room = 0) : path(QFile::encodeName(folder)) {
    QDir().mkpath(folder);
    mounted = ::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") == 0;
    if (!mounted) return;
    QFile filler(folder + "/filler");
    EXPECT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    if (room > 0) {
      EXPECT_TRUE(filler.resize(std::max<qint64>(0, filler.size() - room)));
    }
  }
  ~FullDisk() {
    if (mounted) ::umount2(path.constData(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
};

}  // namespace vorlane::fakes
