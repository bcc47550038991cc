/*
 * Packs the regular files of a scene folder into one uncompressed pax tar and can hash the tar
 * while it is being written. SceneTarEntries walks the folder and yields one entry at a time;
 * writeAll passes each to libarchive, whose output reaches the file through writeOut. With a
 * Follower, writeOut reports the bytes that have landed and a second thread reads them back into
 * an MD5, so the digest may arrive after the writing call has returned. A failed write raises in
 * the caller and removes the partial file, while a failed read-back is reported inside the digest.
 */
#include "app/storage/scene_tar/scene_tar.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPromise>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "app/storage/archive/archive_library.h"
#include "app/storage/unique_fd.h"
#include "app/utils/logging.h"
#include "app/utils/path_helpers.h"

namespace vorlane {

namespace scene_tar {
namespace {

Logger& log() { return Logger::get("composable_version_state_controller"); }

// Reads errno itself, so it has to be called before anything else can change it.
std::string errnoText(const std::string& what, const QByteArray& path) {
  return what + " " + QFile::decodeName(path).toStdString() + ": " + std::strerror(errno);
}

// Resolves every link on the way. Answers nullopt when the path leads nowhere, as a broken link
// does, with errno left set for the caller's message.
std::optional<QByteArray> realPath(const QByteArray& path) {
  char buffer[PATH_MAX];
  if (!::realpath(path.constData(), buffer)) return std::nullopt;
  return QByteArray(buffer);
}

// Both paths must be real paths, or a link could make an outside file look inside. The root "/"
// needs its own case because it already ends in the separator: in "/x" the character after the
// root is "x", not "/".
bool isInside(const QByteArray& root, const QByteArray& path) {
  // Whole components: "/scenes/A" does not hold "/scenes/AB".
  return path == root || (path.startsWith(root) && path.size() > root.size() && path[root.size()] == '/') ||
         (root == "/" && path.startsWith('/'));
}

// One folder being walked. The stack of these is the way from the scene folder down to the current
// one; index is the next name to visit.
struct Frame {
  QByteArray dir;  // the directory's real path
  QString prefix;  // its path relative to the scene folder, empty for the folder itself
  std::vector<QByteArray> names;
  std::size_t index = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

}  // namespace
}  // namespace scene_tar

// Drops paths that begin with a dot and Blender's numbered backups: "a/scene.blend1" goes,
// "a/scene.blend" stays. The dot is tested on the whole path, so "a/.x" is kept.
bool keepsSceneTarPath(const QString& relativePath) {
  static const QRegularExpression backup(QStringLiteral("\\.blend\\d+$"));
  return !relativePath.startsWith(QLatin1Char('.')) && !backup.match(relativePath).hasMatch();
}

struct SceneTarEntries::Walk {
  QByteArray root;
  std::vector<scene_tar::Frame> stack;
  std::vector<QString> skipped;

  // Reads all names at once and closes the folder, so a deep tree holds no descriptors open while
  // it is walked.
  void push(QByteArray dir, QString prefix, const struct stat& st) {
    scene_tar::Frame frame{std::move(dir), std::move(prefix), {}, 0, st.st_dev, st.st_ino};
    DIR* d = ::opendir(frame.dir.constData());
    if (!d) throw FileSystemError(scene_tar::errnoText("Cannot read folder", frame.dir));
    while (const dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      frame.names.emplace_back(e->d_name);
    }
    ::closedir(d);
    // readdir gives no fixed order; sorting by bytes makes the order of entries depend on the
    // names alone.
    std::sort(frame.names.begin(), frame.names.end());
    stack.push_back(std::move(frame));
  }

  // Compares device and inode with the folders now open above. A link to one of those would never
  // end; a link to a sibling folder is no cycle, and its files are listed again under the link's
  // name.
  bool onStack(const struct stat& st) const {
    return std::any_of(stack.begin(), stack.end(),
                       [&](const scene_tar::Frame& f) { return f.device == st.st_dev && f.inode == st.st_ino; });
  }

  void skip(const QString& name, const char* why) {
    skipped.push_back(name);
    scene_tar::log().warning("skipping " + name.toStdString() + " (" + why + ")");
  }
};

SceneTarEntries::SceneTarEntries(QString folder) : walk_(std::make_unique<Walk>()) {
  const QByteArray path = QFile::encodeName(folder);
  const std::optional<QByteArray> real = scene_tar::realPath(path);
  struct stat st {};
  if (!real || ::stat(real->constData(), &st) != 0)
    throw FileSystemError(scene_tar::errnoText("Cannot read folder", path));
  if (!S_ISDIR(st.st_mode)) throw FileSystemError("Not a folder: " + folder.toStdString());
  // The root is kept as a real path, so link targets compare correctly even when the scene folder
  // was itself given through a link.
  walk_->root = *real;
  walk_->push(*real, QString(), st);
}

// These are defaulted here because Walk must be complete for them. A moved-from object has no Walk
// and must not be asked for entries.
SceneTarEntries::~SceneTarEntries() = default;
SceneTarEntries::SceneTarEntries(SceneTarEntries&&) noexcept = default;
SceneTarEntries& SceneTarEntries::operator=(SceneTarEntries&&) noexcept = default;

const std::vector<QString>& SceneTarEntries::skippedLinks() const { return walk_->skipped; }

// Walks depth first without recursion. With "a", "b" and "c" in the folder and "x" inside "b", the
// answers are "a", "b/x", "c", then nullopt. Folders give no entry of their own, so an empty one
// leaves no trace in the tar.
std::optional<SceneTarEntry> SceneTarEntries::next() {
  Walk& w = *walk_;
  while (!w.stack.empty()) {
    scene_tar::Frame& top = w.stack.back();
    if (top.index == top.names.size()) {
      w.stack.pop_back();
      continue;
    }
    // The index moves on before the name is handled, so the walk resumes at the next name after a
    // skip, a return or a subfolder.
    const QByteArray name = top.names[top.index++];
    const QString decoded = QFile::decodeName(name);
    const QString rel = top.prefix.isEmpty() ? decoded : top.prefix + QLatin1Char('/') + decoded;
    // Hidden names directly in the folder, with everything below them.
    if (top.prefix.isEmpty() && name.startsWith('.')) continue;
    QByteArray source = top.dir + '/' + name;
    struct stat st {};
    if (::lstat(source.constData(), &st) != 0) continue;  // gone since the folder was read
    if (S_ISLNK(st.st_mode)) {
      const std::optional<QByteArray> target = scene_tar::realPath(source);
      if (!target) {
        w.skip(rel, "broken link");
        continue;
      }
      if (!scene_tar::isInside(w.root, *target)) {
        w.skip(rel, "link out of the scene folder");
        continue;
      }
      // From here st and source describe the target, while rel keeps the link's name: a linked
      // file is stored as an ordinary file with the target's content.
      if (::stat(target->constData(), &st) != 0) continue;
      source = *target;
    }
    if (S_ISDIR(st.st_mode)) {
      if (w.onStack(st)) {
        w.skip(rel, "link cycle");
        continue;
      }
      const QString prefix = rel;
      // push may reallocate the stack and leave top dangling, so top is not used after this call.
      w.push(std::move(source), prefix, st);
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    if (!keepsSceneTarPath(rel)) continue;
    SceneTarEntry entry;
    entry.name = rel;
    entry.sourcePath = QFile::decodeName(source);
    entry.mode = static_cast<std::uint32_t>(st.st_mode);
    entry.size = static_cast<std::int64_t>(st.st_size);
    entry.modifiedSeconds = static_cast<std::int64_t>(st.st_mtime);
    // Device and inode travel with the entry so that copyContent can tell whether the path still
    // leads to the same file.
    entry.device = static_cast<std::uint64_t>(st.st_dev);
    entry.inode = static_cast<std::uint64_t>(st.st_ino);
    return entry;
  }
  return std::nullopt;
}

SceneTarEntries findEntries(QString folder) { return SceneTarEntries(std::move(folder)); }

namespace scene_tar {
namespace {

constexpr std::size_t kChunk = 1 << 20;

// The hashing of a tar being written: how far the writer has come and how it ended, for the
// thread that reads the file back behind it.
class Follower {
 public:
  enum class End { None, Whole, Failed };

  // Started at once, so the future handed out by digest() is already running before the thread
  // exists.
  explicit Follower(QByteArray path) : path_(std::move(path)) { promise_.start(); }
  QFuture<TarDigest> digest() { return promise_.future(); }

  // Starts the hashing thread on its own handle of the file, open for reading.
  static void start(const std::shared_ptr<Follower>& follower, UniqueFd readable) {
    // The detached thread holds its own shared pointer, which keeps the Follower alive after the
    // writer has returned.
    follower->fd_ = std::move(readable);
    std::thread([follower] { follower->run(); }).detach();
  }
  // Called only once the bytes are in the file, since the thread may read up to the new count
  // immediately.
  void wrote(std::uint64_t n) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      written_ += n;
    }
    moved_.notify_one();
  }
  // The writer's last word: no wrote may follow it, because the hash is closed once the thread has
  // caught up with a Whole tar.
  void ended(End end) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      end_ = end;
    }
    moved_.notify_one();
  }

 private:
  void run() {
    TarDigest out;
    QCryptographicHash md5(QCryptographicHash::Md5);
    const PageAlignedBuffer chunk(kChunk);
    std::uint64_t hashed = 0;
    for (;;) {
      std::uint64_t upTo = 0;
      End end = End::None;
      {
        std::unique_lock<std::mutex> hold(lock_);
        // Sleeps until there are unread bytes or the writer has ended. Count and end are copied
        // under one lock, so they belong together.
        moved_.wait(hold, [&] { return written_ > hashed || end_ != End::None; });
        upTo = written_;
        end = end_;
      }
      // Tested before the byte count: a failed tar is given up even when unread bytes remain.
      if (end == End::Failed) {
        out.error = "The tar " + QFile::decodeName(path_).toStdString() + " was not written";
        break;
      }
      // The wait ended without new bytes and without a failure, so the tar is whole and all of it
      // is hashed.
      if (upTo == hashed) {
        out.md5 = md5.result();
        break;
      }
      // One block a turn, so that a tar failing meanwhile is noticed soon.
      const size_t take = static_cast<size_t>(std::min<std::uint64_t>(upTo - hashed, chunk.size()));
      // The descriptor is a duplicate and shares its file offset with the writer's. pread leaves
      // that offset alone; a plain read would move the place where the writer writes next. With
      // 2.5 MiB waiting and a 1 MiB buffer, the turns take 1, 1 and 0.5 MiB.
      const ssize_t n = ::pread(fd_.get(), chunk.data(), take, static_cast<off_t>(hashed));
      if (n < 0 && errno == EINTR) continue;
      // The writer has counted these bytes as written, so an end of file here means that the file
      // has since become shorter.
      if (n <= 0) {
        out.error = n < 0 ? errnoText("Cannot read", path_)
                          : "The tar " + QFile::decodeName(path_).toStdString() + " was cut short";
        break;
      }
      md5.addData(QByteArrayView(chunk.data(), n));
      hashed += static_cast<std::uint64_t>(n);
    }
    // Closed before the result is published, so whoever waits on the future finds this handle
    // gone.
    fd_.reset();
    promise_.addResult(std::move(out));
    promise_.finish();
  }

  const QByteArray path_;
  UniqueFd fd_;
  QPromise<TarDigest> promise_;
  std::mutex lock_;
  std::condition_variable moved_;
  std::uint64_t written_ = 0;
  End end_ = End::None;
};

// The archive's bytes go to one file through a large buffer, followed by the hashing when asked.
struct Sink {
  int fd = -1;
  QByteArray path;
  Follower* follower = nullptr;
  std::string error;
};

// libarchive's write callback. A short write is continued until the block is out; on failure the
// errno text is kept in the Sink, because libarchive itself learns only of the -1.
la_ssize_t writeOut(struct archive*, void* data, const void* buffer, size_t length) {
  auto* sink = static_cast<Sink*>(data);
  const char* p = static_cast<const char*>(buffer);
  size_t left = length;
  while (left > 0) {
    const ssize_t n = ::write(sink->fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      sink->error = errnoText("Cannot write", sink->path);
      return -1;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (sink->follower) sink->follower->wrote(length);
  return static_cast<la_ssize_t>(length);
}

struct Archive {
  struct archive* a = archiveLibrary().write_new();
  ~Archive() { archiveLibrary().write_free(a); }
};

// Prefers the Sink's text, which names the file and the system error, over libarchive's own.
std::string archiveError(struct archive* a, const Sink& sink) {
  if (!sink.error.empty()) return sink.error;
  const char* text = archiveLibrary().error_string(a);
  return text ? text : "tar writer failed";
}

// The header already written promises exactly entry.size bytes, so a file that differs from its
// entry raises instead of being padded or cut.
void copyContent(struct archive* a, const Sink& sink, const SceneTarEntry& entry, const PageAlignedBuffer& chunk) {
  const QByteArray source = QFile::encodeName(entry.sourcePath);
  const UniqueFd in(::open(source.constData(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) throw FileSystemError(errnoText("Cannot read", source));
  struct stat st {};
  const auto changed = [&] { return FileSystemError(entry.name.toStdString() + " changed while taring"); };
  // Checked on the open descriptor rather than the path, so the file compared is the one read
  // below.
  if (::fstat(in.get(), &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != entry.device ||
      static_cast<std::uint64_t>(st.st_ino) != entry.inode || st.st_size != entry.size) {
    throw changed();
  }
  std::int64_t left = entry.size;
  while (left > 0) {
    const ssize_t n =
        ::read(in.get(), chunk.data(),
               static_cast<size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size()))));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileSystemError(errnoText("Cannot read", source));
    }
    if (n == 0) throw changed();
    if (archiveLibrary().write_data(a, chunk.data(), static_cast<size_t>(n)) != n)
      throw FileSystemError(archiveError(a, sink));
    left -= n;
  }
  // The promised bytes are copied; one more that can be read means the file grew meanwhile. For an
  // entry of 100 bytes this probes for a 101st.
  char extra = 0;
  if (::read(in.get(), &extra, 1) > 0) throw changed();
}

// follower may be null, and then the tar is only written. The order of the locals matters: they
// are destroyed in reverse, so the archive goes before cleanup, and cleanup before the descriptor
// and the Sink whose path it refers to.
void writeAll(const QString& folder, const QString& file, const std::shared_ptr<Follower>& follower) {
  log().info("taring " + folder.toStdString() + " -> " + file.toStdString() + "...");
  SceneTarEntries entries = findEntries(folder);
  Sink sink;
  sink.path = QFile::encodeName(file);
  sink.follower = follower.get();
  // Readable too: the hashing reads the blocks back through a handle of its own.
  UniqueFd out(::open(sink.path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!out.valid()) throw FileSystemError(errnoText("Cannot write", sink.path));
  sink.fd = out.get();
  // A tar that failed halfway is never left behind to be mistaken for a whole one, nor hashed.
  struct RemoveUnlessDone {
    const QByteArray& path;
    Follower* follower;
    bool done = false;
    ~RemoveUnlessDone() {
      if (!done) ::unlink(path.constData());
      if (follower) follower->ended(done ? Follower::End::Whole : Follower::End::Failed);
    }
  } cleanup{sink.path, follower.get()};
  if (follower) {
    // A duplicate stays open after out is closed, so the thread can finish reading at its own
    // pace.
    UniqueFd readable(::fcntl(out.get(), F_DUPFD_CLOEXEC, 0));
    if (!readable.valid()) throw FileSystemError(errnoText("Cannot read", sink.path));
    Follower::start(follower, std::move(readable));
  }

  const ArchiveUtf8Names names;
  // Freeing a writer that was not closed can still flush through writeOut, which needs the Sink
  // and its open descriptor.
  Archive archive;
  struct archive* a = archive.a;
  const ArchiveLibrary& la = archiveLibrary();
  la.write_set_format_pax(a);
  la.write_add_filter_none(a);
  la.write_set_bytes_per_block(a, static_cast<int>(kChunk));
  // Pads the last block to a multiple of 10240 bytes instead of a full 1 MiB: a last block of
  // 12288 bytes goes out as 20480.
  la.write_set_bytes_in_last_block(a, 10240);
  if (la.write_open2(a, &sink, nullptr, writeOut, nullptr, nullptr) != ARCHIVE_OK) {
    throw FileSystemError(archiveError(a, sink));
  }
  const PageAlignedBuffer chunk(kChunk);
  std::unique_ptr<archive_entry, decltype(ArchiveLibrary::entry_free)> header(la.entry_new(), la.entry_free);
  while (const std::optional<SceneTarEntry> entry = entries.next()) {
    la.entry_clear(header.get());
    la.entry_set_pathname_utf8(header.get(), entry->name.toUtf8().constData());
    la.entry_set_mode(header.get(), static_cast<mode_t>(entry->mode));
    la.entry_set_filetype(header.get(), AE_IFREG);
    la.entry_set_size(header.get(), entry->size);
    la.entry_set_mtime(header.get(), static_cast<time_t>(entry->modifiedSeconds), 0);
    // Owner and group are fixed at 0 and the time above carries whole seconds, so the tar does not
    // depend on which user owns the files.
    la.entry_set_uid(header.get(), 0);
    la.entry_set_gid(header.get(), 0);
    // The error codes are negative and the worse ones lie below ARCHIVE_WARN, so a warning passes
    // and a failure stops the tar.
    if (la.write_header(a, header.get()) < ARCHIVE_WARN) throw FileSystemError(archiveError(a, sink));
    copyContent(a, sink, *entry, chunk);
    if (la.write_finish_entry(a) < ARCHIVE_WARN) throw FileSystemError(archiveError(a, sink));
  }
  // Closing writes the end of the archive and the last block, so the follower has the full count
  // before cleanup reports Whole.
  if (la.write_close(a) != ARCHIVE_OK) throw FileSystemError(archiveError(a, sink));
  // A write error may surface only at close, so the tar counts as done after this and not before.
  if (!out.closeChecked()) throw FileSystemError(errnoText("Cannot write", sink.path));
  cleanup.done = true;
  log().info("done taring " + folder.toStdString() + " -> " + file.toStdString());
}

}  // namespace
}  // namespace scene_tar

// Raises if the writing fails, so a caller that receives the future has a complete tar. The digest
// must still be checked for an error, since reading back can fail by itself.
QFuture<TarDigest> writeTarHashed(const QString& folder, const QString& file) {
  const auto follower = std::make_shared<scene_tar::Follower>(QFile::encodeName(file));
  QFuture<TarDigest> digest = follower->digest();
  scene_tar::writeAll(folder, file, follower);
  return digest;
}

// Waits for the hashing thread and turns an error in the digest into an exception.
QByteArray createTar(const QString& folder, const QString& file) {
  const TarDigest digest = writeTarHashed(folder, file).result();
  if (!digest.error.empty()) throw FileSystemError(digest.error);
  return digest.md5;
}

void writeTar(const QString& folder, const QString& file) { scene_tar::writeAll(folder, file, nullptr); }

}  // namespace vorlane
