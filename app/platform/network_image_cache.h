#pragma once

// Images from the content-delivery network, decoded at the size their view asks for, kept in
// memory and on disk under a caller-given key (a newly signed address of the same file finds the
// cached copy). Disk files are named by a hash of the key, inside one folder, whose total size
// is capped (the least recently used go first); only a complete, decodable download is ever
// written, and whole into place (Options::writeFile), so no cut download becomes a cache file.
// Two loads of one key at once share one download.

#include <QByteArrayView>
#include <QCache>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/constants/service_config.h"

class QNetworkAccessManager;

namespace vorlane {

struct ImageFolderUsage;

class NetworkImageCache final : public QObject, public std::enable_shared_from_this<NetworkImageCache> {
  Q_OBJECT
 public:
  struct Options {
    QString diskFolder;  // created on first write
    qint64 diskCapBytes = 256ll << 20;
    // Some 270 grid thumbnails at 216 px: many screens of a grid, and still a small part of the window's memory.
    qint64 memoryCapBytes = 48ll << 20;
    qint64 maxDownloadBytes = 32ll << 20;  // a bigger answer fails the image
    int transferTimeoutMs = 30'000;
    // Which image addresses may be contacted, and the marker that starts a cache key.
    ServiceConfig services;
    // Puts a download's bytes whole at a disk file's name, raising on failure; on a worker. The
    // one way a finished file goes into place is out of this layer's reach, so the cache is given
    // it. None keeps nothing on disk.
    using WriteFile = std::function<void(const QString& path, QByteArrayView bytes)>;
    WriteFile writeFile;
  };

  explicit NetworkImageCache(Options options);
  ~NetworkImageCache() override;

  const Options& options() const { return options_; }
  // The cache key of an image address: the same for every signing of one file.
  QString cacheKeyOf(const QString& url, const QString& suffix) const;

  // The decoded image when it is in memory already, at once.
  std::optional<QImage> inMemory(const QString& key, QSize decodeSize) const;
  // The image from memory, disk or the network; a null image when it cannot be had.
  QCoro::Task<QImage> load(QUrl url, QString key, QSize decodeSize);
  // Forgets the key in memory and on disk, so the next load downloads again.
  void evict(const QString& key);

  // Where the key's disk copy lives.
  QString diskFileOf(const QString& key) const;
  static QString diskFileNameOf(const QString& key);

  // Decodes so the image covers decodeSize (each side no smaller, the aspect kept) without ever
  // enlarging; a side of 0 is free, and with both 0 the image is decoded at full size. Null when
  // the bytes are no image.
  static QImage decode(const QByteArray& bytes, QSize decodeSize);

  // Waits for the reads, decodes and writes under way and aborts the downloads; loads after it
  // come back empty. Its owner calls it as it lets the cache go: a load left suspended at the end
  // of the run keeps the cache alive, and neither its workers nor its network thread may run on
  // while the application is torn down.
  void stop();

 signals:
  // A download of the key ended; `bytes` is empty when it failed.
  void downloaded(const QString& key, const QByteArray& bytes);

 private:
  static QCoro::Task<QImage> loadImage(std::shared_ptr<NetworkImageCache> self, QUrl url, QString key, QSize size);
  static QCoro::Task<QByteArray> download(std::shared_ptr<NetworkImageCache> self, QUrl url, QString key);
  QByteArray memoryKeyOf(const QString& key, QSize size) const;
  void remember(const QString& key, QSize size, const QImage& image);

  // Reading, decoding and writing run on threads of the cache's own: the global pool also paints
  // (a software-rendered frame splits its large fills over it), and no frame may wait behind a
  // queue of decodes.
  QThreadPool workers_;
  Options options_;
  std::unique_ptr<QNetworkAccessManager> network_;
  QCache<QByteArray, QImage> memory_;
  struct InFlight;
  // The answer of each key being downloaded, which later loads of the key wait for.
  QHash<QString, QFuture<QByteArray>> inFlight_;
  // What the disk folder holds, shared with the writes under way.
  std::shared_ptr<ImageFolderUsage> diskUsage_;
  quint64 evictions_ = 0;  // a download that ends after an eviction is not kept
  bool stopped_ = false;
};

}  // namespace vorlane
