#include "app/platform/network_image_cache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "app/utils/cache_keys.h"
#include "app/utils/logging.h"

namespace vorlane {

// The bytes of the disk folder's cache files, as the writes count them; unknown until the first
// write lists the folder. Files that go outside a trim (a copy that no longer decodes, an
// eviction) leave the count high, which only brings the next listing sooner.
struct ImageFolderUsage {
  std::mutex mutex;
  std::optional<qint64> bytes;
};

namespace image_cache {
namespace {

constexpr char kImageFileSuffix[] = ".img";

Logger& log() { return Logger::get("network_image"); }

// A worker thread gives way to the GUI thread where both want one core: its decodes and disk
// writes never hold back a frame, and still run at full speed on a core left free.
void yieldToTheGuiThread() {
#ifdef Q_OS_LINUX
  thread_local bool yielded = false;
  if (yielded) return;
  yielded = true;
  const auto thread = static_cast<id_t>(::gettid());
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, thread);
  if (errno == 0) ::setpriority(PRIO_PROCESS, thread, std::min(nice + 10, 19));
#endif
}

// `work` on the cache's workers.
template <typename Work, typename... Args>
auto onWorkers(QThreadPool* workers, Work work, Args... args) {
  return QtConcurrent::run(workers, [work, args...]() mutable {
    yieldToTheGuiThread();
    return std::invoke(work, std::move(args)...);
  });
}

bool isImageCacheFileName(const QString& name) {
  if (name.size() != 64 + int(sizeof(kImageFileSuffix)) - 1 || !name.endsWith(QLatin1String(kImageFileSuffix)))
    return false;
  for (int i = 0; i < 64; ++i) {
    const QChar c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The disk copy of a key, decoded; null when there is none or it no longer decodes (then it goes).
QImage readImageFile(QString path, QSize size) {
  const QFileInfo info(path);
  if (!info.exists() || info.isSymLink() || !info.isFile()) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  QImage image = NetworkImageCache::decode(bytes, size);
  if (image.isNull()) {
    file.close();
    QFile::remove(path);
    return {};
  }
  // Used now: the trim keeps it over older files.
  file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
  return image;
}

// Drops the least recently used cache files of the folder until it fits the cap; `keep` stays.
// What is left, in bytes. Only when the sizes are over the cap are the files ordered, by their
// UTC modification times (a local-time conversion per file stats the zone file each time).
qint64 trimImageFolder(const QString& folder, qint64 cap, const QString& keep) {
  QFileInfoList files;
  qint64 total = 0;
  for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Unsorted)) {
    if (!isImageCacheFileName(f.fileName())) continue;
    total += f.size();
    files.push_back(f);
  }
  if (total <= cap) return total;
  std::vector<std::pair<std::filesystem::file_time_type, QFileInfo>> byAge;
  byAge.reserve(static_cast<std::size_t>(files.size()));
  for (const QFileInfo& f : files) {
    std::error_code error;
    const auto modified =
        std::filesystem::last_write_time(QFile::encodeName(f.absoluteFilePath()).toStdString(), error);
    byAge.emplace_back(error ? std::filesystem::file_time_type::min() : modified, f);
  }
  std::stable_sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const QString kept = QFileInfo(keep).absoluteFilePath();
  for (const auto& entry : byAge) {
    const QFileInfo& f = entry.second;
    if (total <= cap) break;
    if (f.absoluteFilePath() == kept) continue;
    if (QFile::remove(f.absoluteFilePath())) total -= f.size();
  }
  return total;
}

// Writes the whole download or nothing. The folder is listed at the first write and then only
// when the count of its bytes passes the cap: a listing per write stats every file each time, and
// a grid that downloads hundreds of thumbnails would keep the cache's threads, and the cores the
// frames need, busy with it.
bool writeImageFile(std::shared_ptr<ImageFolderUsage> usage, NetworkImageCache::Options::WriteFile write,
                    QString folder, QString path, QByteArray bytes, qint64 cap) {
  if (!write || bytes.size() > cap) return false;
  if (!QDir().mkpath(folder)) return false;
  const QFileInfo earlier(path);
  const qint64 replaced = earlier.isFile() ? earlier.size() : 0;
  try {
    write(path, bytes);
  } catch (const std::exception&) {
    return false;
  }
  const std::lock_guard lock(usage->mutex);
  if (usage->bytes) *usage->bytes += bytes.size() - replaced;
  if (!usage->bytes || *usage->bytes > cap) usage->bytes = trimImageFolder(folder, cap, path);
  return true;
}

// Deletes the reply after the event that ended it, unless the cache's stop took it along first.
struct HeldReply {
  explicit HeldReply(QNetworkReply* r) : reply(r) {}
  ~HeldReply() {
    if (reply) reply->deleteLater();
  }
  HeldReply(const HeldReply&) = delete;
  HeldReply& operator=(const HeldReply&) = delete;
  QNetworkReply* get() const { return reply.data(); }
  QNetworkReply* operator->() const { return reply.data(); }
  QPointer<QNetworkReply> reply;
};

}  // namespace
}  // namespace image_cache

// A key's download as the other loads of the key see it: it always ends with an answer, empty
// when the download failed or was dropped halfway.
struct NetworkImageCache::InFlight {
  InFlight(NetworkImageCache& c, QString k) : cache(c), key(std::move(k)) {
    promise.start();
    cache.inFlight_.insert(key, promise.future());
  }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
  ~InFlight() { end(QByteArray()); }
  void end(const QByteArray& bytes) {
    if (ended) return;
    ended = true;
    cache.inFlight_.remove(key);
    promise.addResult(bytes);
    promise.finish();
  }

  NetworkImageCache& cache;
  QString key;
  QPromise<QByteArray> promise;
  bool ended = false;
};

NetworkImageCache::NetworkImageCache(Options options)
    : options_(std::move(options)),
      network_(std::make_unique<QNetworkAccessManager>()),
      diskUsage_(std::make_shared<ImageFolderUsage>()) {
  memory_.setMaxCost(static_cast<qsizetype>(std::max<qint64>(1, options_.memoryCapBytes / 1024)));
  workers_.setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
}

NetworkImageCache::~NetworkImageCache() = default;

void NetworkImageCache::stop() {
  stopped_ = true;
  workers_.waitForDone();
  // A load left waiting keeps the cache, and its network would keep a thread of its own running
  // into the program's exit, where it races the teardown of what it uses: the downloads are
  // aborted and the network goes now, its thread with it. The loads waiting on them never resume.
  if (!network_) return;  // stopped before
  for (QNetworkReply* reply : network_->findChildren<QNetworkReply*>()) reply->abort();
  network_.reset();
}

QByteArray NetworkImageCache::memoryKeyOf(const QString& key, QSize size) const {
  return key.toUtf8() + '@' + QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
}

std::optional<QImage> NetworkImageCache::inMemory(const QString& key, QSize decodeSize) const {
  if (const QImage* image = memory_.object(memoryKeyOf(key, decodeSize))) return *image;
  return std::nullopt;
}

void NetworkImageCache::remember(const QString& key, QSize size, const QImage& image) {
  const auto cost = static_cast<qsizetype>(image.sizeInBytes() / 1024 + 1);
  memory_.insert(memoryKeyOf(key, size), new QImage(image), cost);
}

void NetworkImageCache::evict(const QString& key) {
  const QByteArray prefix = key.toUtf8() + '@';
  for (const QByteArray& k : memory_.keys()) {
    if (k.startsWith(prefix)) memory_.remove(k);
  }
  QFile::remove(diskFileOf(key));
  ++evictions_;
}

QString NetworkImageCache::cacheKeyOf(const QString& url, const QString& suffix) const {
  const std::string address = url.toStdString();
  const std::string tail = suffix.toStdString();
  return QString::fromStdString(
      CacheKeys::getCacheUrl(address, options_.services.cdnDomainMarker,
                             suffix.isEmpty() ? std::nullopt : std::optional<std::string_view>(tail)));
}

QString NetworkImageCache::diskFileNameOf(const QString& key) {
  return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex()) +
         QLatin1String(image_cache::kImageFileSuffix);
}

QString NetworkImageCache::diskFileOf(const QString& key) const {
  return QDir(options_.diskFolder).filePath(diskFileNameOf(key));
}

QImage NetworkImageCache::decode(const QByteArray& bytes, QSize decodeSize) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  // A side of 0 is free: the other one alone sets the scale.
  const bool byWidth = decodeSize.width() > 0, byHeight = decodeSize.height() > 0;
  if ((byWidth || byHeight) && stored.isValid() && !stored.isEmpty()) {
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize shown = turned ? stored.transposed() : stored;
    const double scale = std::max(byWidth ? double(decodeSize.width()) / shown.width() : 0.0,
                                  byHeight ? double(decodeSize.height()) / shown.height() : 0.0);
    if (scale < 1.0) {
      reader.setScaledSize(QSize(std::max(1, int(std::ceil(stored.width() * scale))),
                                 std::max(1, int(std::ceil(stored.height() * scale)))));
    }
  }
  return reader.read();
}

QCoro::Task<QImage> NetworkImageCache::load(QUrl url, QString key, QSize decodeSize) {
  return loadImage(shared_from_this(), std::move(url), std::move(key), decodeSize);
}

QCoro::Task<QImage> NetworkImageCache::loadImage(std::shared_ptr<NetworkImageCache> self, QUrl url, QString key,
                                                 QSize size) {
  if (auto hit = self->inMemory(key, size)) co_return QImage(*hit);
  if (self->stopped_) co_return QImage();
  const quint64 evictionsAtStart = self->evictions_;
  QFuture<QImage> fromDisk =
      image_cache::onWorkers(&self->workers_, image_cache::readImageFile, self->diskFileOf(key), size);
  QImage image = co_await fromDisk;
  if (!image.isNull()) {
    if (self->evictions_ == evictionsAtStart) self->remember(key, size, image);
    co_return QImage(image);
  }
  QCoro::Task<QByteArray> downloading = download(self, std::move(url), key);
  const QByteArray bytes = co_await std::move(downloading);
  if (bytes.isEmpty() || self->stopped_) co_return QImage();
  QFuture<QImage> decoding = image_cache::onWorkers(&self->workers_, &NetworkImageCache::decode, bytes, size);
  image = co_await decoding;
  if (image.isNull()) {
    image_cache::log().warning("not an image: " + key.toStdString());
    co_return QImage();
  }
  if (self->evictions_ == evictionsAtStart) self->remember(key, size, image);
  co_return QImage(image);
}

QCoro::Task<QByteArray> NetworkImageCache::download(std::shared_ptr<NetworkImageCache> self, QUrl url, QString key) {
  if (self->inFlight_.contains(key)) {
    // Another load fetches this file already: its answer serves both. A future, not the signal:
    // a signal wait resumes from a queued call that can outlive the wait when two keys end at once.
    QFuture<QByteArray> pending = self->inFlight_.value(key);
    const QByteArray shared = co_await pending;
    co_return shared;
  }
  // The address is signed: only the key, which has no query, is ever logged.
  if (!self->options_.services.isAllowedServerUrl(url)) {
    image_cache::log().warning("refused an image address that is not https: " + key.toStdString());
    co_return QByteArray();
  }
  if (self->stopped_) co_return QByteArray();
  InFlight inFlight(*self, key);
  const quint64 evictionsAtStart = self->evictions_;
  QNetworkRequest request(url);
  request.setTransferTimeout(self->options_.transferTimeoutMs);
  const image_cache::HeldReply reply(self->network_->get(request));
  const qint64 cap = self->options_.maxDownloadBytes;
  bool tooBig = false;
  QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                   [r = reply.get(), cap, &tooBig](qint64 got, qint64 total) {
                     if (got > cap || total > cap) {
                       tooBig = true;
                       r->abort();
                     }
                   });
  if (!reply->isFinished()) {
    auto finished = qCoro(reply.get(), &QNetworkReply::finished);
    co_await finished;
  }

  QByteArray bytes;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  if (tooBig) {
    image_cache::log().warning("image larger than " + std::to_string(cap) + " bytes: " + key.toStdString());
  } else if (reply->error() != QNetworkReply::NoError || status != 200) {
    image_cache::log().warning("image download failed (" + std::to_string(status) + "): " + key.toStdString());
  } else {
    bytes = reply->readAll();
    if (length.isValid() && length.toLongLong() != bytes.size()) {
      image_cache::log().warning("image download cut short: " + key.toStdString());
      bytes.clear();
    }
  }
  if (!bytes.isEmpty()) {
    QBuffer probe(&bytes);
    probe.open(QIODevice::ReadOnly);
    if (!QImageReader(&probe).canRead()) {
      image_cache::log().warning("not an image: " + key.toStdString());
      bytes.clear();
    }
  }
  if (!bytes.isEmpty() && self->evictions_ == evictionsAtStart && !self->stopped_) {
    QFuture<bool> writing =
        image_cache::onWorkers(&self->workers_, image_cache::writeImageFile, self->diskUsage_, self->options_.writeFile,
                               self->options_.diskFolder, self->diskFileOf(key), bytes, self->options_.diskCapBytes);
    if (!co_await writing) image_cache::log().warning("image not kept on disk: " + key.toStdString());
  }
  inFlight.end(bytes);
  emit self->downloaded(key, bytes);
  co_return QByteArray(bytes);
}

}  // namespace vorlane

#include "moc_network_image_cache.cpp"
